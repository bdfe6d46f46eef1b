// The map as SVG: well-formed, a node for every sector and a line for every warp of a universe
// whose graph the test knows, the unreached sectors in red, and readable at 200 sectors.
#include "check/map_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "tests/support/busy_universe.h"
#include "tests/support/door_fixture.h"
#include "tests/support/xml_tree.h"

namespace vex {
namespace {

using test::XmlElement;

XmlElement parsed(const std::string& svg) {
    std::string error;
    std::optional<XmlElement> root = test::parseXml(svg, &error);
    EXPECT_TRUE(root) << error;
    return root ? *root : XmlElement{};
}

std::vector<const XmlElement*> groups(const XmlElement& root, const char* cls) {
    return root.all([cls](const XmlElement& e) { return e.name == "g" && e.hasClass(cls); });
}

// The shapes Graphviz draws a node or a line with.
std::vector<const XmlElement*> shapes(const XmlElement& g) {
    return g.all([](const XmlElement& e) {
        return e.name == "ellipse" || e.name == "polygon" || e.name == "path";
    });
}

struct Box {
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    void add(double x, double y) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    bool overlaps(const Box& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// Where a node's outline lies: its first shape (a node's label may hold shapes of its own).
Box outline(const XmlElement& node) {
    Box box;
    const XmlElement& shape = *shapes(node).front();
    if (shape.name == "ellipse") {
        const double cx = std::stod(shape.attribute("cx")), cy = std::stod(shape.attribute("cy"));
        const double rx = std::stod(shape.attribute("rx")), ry = std::stod(shape.attribute("ry"));
        box.add(cx - rx, cy - ry);
        box.add(cx + rx, cy + ry);
        return box;
    }
    // "x,y x,y ..." of a polygon, "Mx,yCx,y x,y ..." of a path: every number pair counts.
    std::string points = shape.attribute(shape.name == "path" ? "d" : "points");
    for (char& c : points)
        if (std::isalpha(static_cast<unsigned char>(c)) || c == ',') c = ' ';
    std::istringstream numbers(points);
    for (double x, y; numbers >> x >> y;) box.add(x, y);
    return box;
}

UniverseMap mapOf(const SectorTable& sectors) {
    GameRecords r;
    r.players = test::Universe::basic().players;
    r.sectors.sectors = sectors;
    return universeMap(r);
}

// Sector k warps to k + 1 and back for k = 1 to 199: 199 lines. Added to that: two one-way warps
// (one a worm hole), a worm hole both ways, and warps that make no line.
SectorTable knownGraph() {
    SectorTable t{};
    for (uint16_t s = 1; s <= kSectorCount; ++s)
        t[s].warps = {uint16_t(s == 200 ? 0 : s + 1), uint16_t(s - 1), 0};
    t[1].planet = 3;
    t[5].warps[2] = 50;    // one way
    t[7].warps[2] = 100;   // one way, 93 apart
    t[20].warps[2] = 150;  // both ways, 130 apart
    t[150].warps[2] = 20;
    t[1].warps[2] = 1;     // to itself
    t[3].warps[2] = 4;     // a second time
    t[9].warps[2] = 9999;  // off the map
    return t;
}

TEST(MapSvg, OneNodePerSectorAndOneLinePerWarp) {
    const XmlElement svg = parsed(mapSvg(mapOf(knownGraph())));
    EXPECT_EQ(svg.name, "svg");
    std::set<std::string> ids;
    for (const XmlElement* node : groups(svg, "sector")) ids.insert(node->attribute("id"));
    EXPECT_EQ(ids.size(), 200u);
    EXPECT_EQ(groups(svg, "node").size(), 200u);
    for (int s = 1; s <= 200; ++s) EXPECT_TRUE(ids.count("sector" + std::to_string(s))) << s;

    const auto lines = groups(svg, "warp");
    EXPECT_EQ(lines.size(), 202u);
    EXPECT_EQ(groups(svg, "edge").size(), 202u);
    std::set<std::string> oneWay, wormHoles;
    for (const XmlElement* line : lines) {
        // A line both ways is one path without heads; a one-way warp has its arrowhead.
        const auto drawn = shapes(*line);
        EXPECT_EQ(drawn.size(), line->hasClass("one-way") ? 2u : 1u) << line->attribute("id");
        EXPECT_NE(line->hasClass("one-way"), line->hasClass("two-way"));
        if (line->hasClass("one-way")) oneWay.insert(line->attribute("id"));
        if (line->hasClass("worm-hole")) {
            wormHoles.insert(line->attribute("id"));
            EXPECT_NE(drawn.front()->attribute("stroke-dasharray"), "") << line->attribute("id");
        }
    }
    EXPECT_EQ(oneWay, (std::set<std::string>{"warp5-to-50", "warp7-to-100"}));
    EXPECT_EQ(wormHoles, (std::set<std::string>{"warp7-to-100", "warp20-150"}));
}

TEST(MapSvg, TheUnreachedSectorsAreTheRedOnes) {
    SectorTable t = knownGraph();
    // Nothing leads into 60 to 64 any more, though they still lead out; 5 -> 50 keeps 50 to 59.
    t[59].warps[0] = 0;
    t[65].warps[1] = 0;
    const XmlElement svg = parsed(mapSvg(mapOf(t)));
    std::set<std::string> red;
    for (const XmlElement* node : groups(svg, "sector")) {
        const std::string stroke = shapes(*node).front()->attribute("stroke");
        if (stroke == "red") red.insert(node->attribute("id"));
        EXPECT_EQ(node->hasClass("unreached"), stroke == "red") << node->attribute("id");
    }
    EXPECT_EQ(red,
              (std::set<std::string>{"sector60", "sector61", "sector62", "sector63", "sector64"}));
    for (const XmlElement* line : groups(svg, "warp"))
        for (const XmlElement* shape : shapes(*line)) EXPECT_NE(shape->attribute("stroke"), "red");
}

// Shown 1600 pixels wide, no node lies on another and the smallest text is still 10 pixels high.
TEST(MapSvg, ReadableAt200SectorsOfAGameInFullSwing) {
    for (uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        test::TempDir dir;
        test::makeBusyUniverse(dir, seed);
        const std::string text = mapSvg(universeMap(readGameRecords(dir.path())));
        EXPECT_EQ(mapSvg(universeMap(readGameRecords(dir.path()))), text);  // the same each time
        const XmlElement svg = parsed(text);

        std::vector<Box> boxes;
        for (const XmlElement* node : groups(svg, "sector")) boxes.push_back(outline(*node));
        ASSERT_EQ(boxes.size(), 200u);
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].overlaps(boxes[j])) << i + 1 << " and " << j + 1;

        std::istringstream view(svg.attribute("viewBox"));
        double x, y, width;
        view >> x >> y >> width;
        double smallest = 1e9;
        for (const XmlElement* t : svg.all([](const XmlElement& e) { return e.name == "text"; }))
            smallest = std::min(smallest, std::stod(t->attribute("font-size")));
        EXPECT_GE(smallest * 1600 / width, 10.0) << "smallest " << smallest << " of " << width;
    }
}

TEST(MapSvg, TheLegendNamesEveryOwnerByAlias) {
    test::TempDir dir;
    test::makeBusyUniverse(dir, 4);
    const XmlElement svg = parsed(mapSvg(universeMap(readGameRecords(dir.path()))));
    const XmlElement& legend = *groups(svg, "graph").front();
    std::vector<std::string> texts;
    for (const XmlElement& e : legend.children)
        if (e.name == "text") texts.push_back(e.text);
    for (const char* alias :
         {"The Federation", "The Venusian Star Kingdom", "The Imperial Martian Space Navy", "Ann",
          "A&B <Traders>", "The Dread Pirate Roberts of Vexmoor", "Orion's Belt Mining Co"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), alias), texts.end()) << alias;
}

}  // namespace
}  // namespace vex
