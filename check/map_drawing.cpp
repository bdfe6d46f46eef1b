// The universe map drawn as SVG: Graphviz's neato lays the sectors out, its SVG renderer draws
// them, and the drawing rules say how each looks.
#include "check/map_drawing.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

// The two plugins the map needs, linked in: the layout engines and the core renderers. Loading
// plugins by name would also bring in a text layout that measures with the fonts the machine
// happens to have; Graphviz's own estimate keeps the picture the same everywhere.
extern "C" {
extern gvplugin_library_t gvplugin_neato_layout_LTX_library;
extern gvplugin_library_t gvplugin_core_LTX_library;
}

// Graphviz 2.42 keeps a little of every HTML-like label for good (its parser's text items and the
// sizes of its tables), a few kilobytes for a map. LeakSanitizer is told so, the way Chromium tells
// it of the leaks in the libraries it uses, and still reports every other; it can tell them apart
// only with whole stacks, which Graphviz, built without frame pointers, gives only to the slow
// unwinder. Both matter to sanitizer builds alone.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:make_html_label\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

namespace vex {
namespace {

lt_symlist_t kPlugins[] = {
    {"gvplugin_neato_layout_LTX_library", &gvplugin_neato_layout_LTX_library},
    {"gvplugin_core_LTX_library", &gvplugin_core_LTX_library},
    {nullptr, nullptr},
};

// A fixed-pitch face: Graphviz sizes labels by its own table of the face's widths, and every
// monospace face a viewer may put in its place has the same advance, so no label outgrows its
// node.
constexpr char kFont[] = "Courier";
constexpr int kNumberSize = 14;
constexpr int kDetailSize = 11;
constexpr int kLegendSize = 13;
constexpr int kTitleSize = 20;
// Points of a force's bar for every step of forceSteps.
constexpr int kStepWidth = 7;
constexpr int kBarHeight = 7;
constexpr int kLetterWidth = 12;
constexpr std::size_t kNameLength = 20;
constexpr int kOwnersPerRow = 4;
constexpr char kOutline[] = "#404040";
constexpr char kLineColour[] = "#606060";
constexpr char kWormHoleColour[] = "#2f6db5";
constexpr char kNoOwner[] = "#ffffff";

// What Graphviz reports while it works; it has one place for that, so the map takes it over
// for as long as it draws.
std::string reported;

int collect(char* message) {
    reported += message;
    return 0;
}

std::string fill(uint16_t owner) {
    const std::string colour = ownerColour(owner);
    return colour.empty() ? kNoOwner : colour;
}

std::string font(int size, const std::string& markup) {
    return "<FONT POINT-SIZE=\"" + std::to_string(size) + "\">" + markup + "</FONT>";
}

std::string row(const std::string& cell, const std::string& attributes = "") {
    return "<TR><TD" + attributes + ">" + cell + "</TD></TR>";
}

std::string swatch(const std::string& colour, int width, int height,
                   const std::string& border = kOutline) {
    return "<TD FIXEDSIZE=\"TRUE\" WIDTH=\"" + std::to_string(width) + "\" HEIGHT=\"" +
           std::to_string(height) + "\" BORDER=\"1\" COLOR=\"" + border + "\" BGCOLOR=\"" + colour +
           "\"></TD>";
}

std::string bodyCell(const MapBody& body) {
    std::string name = labelText(shortened(body.name, kNameLength));
    if (body.asteroid) name = "<I>" + name + "</I>";
    return row(font(kDetailSize, name), " BORDER=\"1\" COLOR=\"" + std::string(kOutline) +
                                            "\" CELLPADDING=\"2\" BGCOLOR=\"" + fill(body.owner) +
                                            "\"");
}

// The letter and the bar side by side, however wide the label's other rows are.
std::string forceRow(const char* letter, const MapForces& forces) {
    const int bar = forceSteps(forces.count) * kStepWidth;
    return row(
        "<TABLE BORDER=\"0\" CELLSPACING=\"1\" CELLPADDING=\"0\" FIXEDSIZE=\"TRUE\" "
        "WIDTH=\"" +
        std::to_string(bar + kLetterWidth) + "\" HEIGHT=\"" + std::to_string(kBarHeight + 4) +
        "\"><TR><TD FIXEDSIZE=\"TRUE\" WIDTH=\"" + std::to_string(kLetterWidth - 2) +
        "\" HEIGHT=\"" + std::to_string(kBarHeight) + "\">" + font(kDetailSize, letter) + "</TD>" +
        swatch(forcesColour(forces.owner), bar, kBarHeight) + "</TR></TABLE>");
}

bool plain(const MapSector& s) {
    return s.trade.empty() && !s.planet && s.fighters.count == 0 && s.mines.count == 0;
}

// The number, then the port's trade, the planet and the forces, one to a row.
std::string sectorLabel(const MapSector& s) {
    std::string rows = row(font(kNumberSize, std::to_string(s.number)));
    if (!s.trade.empty()) rows += row(font(kDetailSize, s.trade));
    if (s.planet) rows += bodyCell(*s.planet);
    if (s.fighters.count) rows += forceRow("F", s.fighters);
    if (s.mines.count) rows += forceRow("M", s.mines);
    return "<TABLE BORDER=\"0\" CELLBORDER=\"0\" CELLSPACING=\"1\" CELLPADDING=\"0\">" + rows +
           "</TABLE>";
}

std::string legendRow(const std::string& markup) {
    return "<TR><TD ALIGN=\"LEFT\">" + markup + "</TD></TR>";
}

// The owners in rows of a few, each its colour and alias, in a table of their own so that the
// legend's long lines do not stretch its columns.
std::string ownerTable(const std::vector<MapOwner>& owners) {
    std::string rows;
    for (std::size_t i = 0; i < owners.size(); i += kOwnersPerRow) {
        rows += "<TR>";
        for (std::size_t j = i; j < owners.size() && j < i + kOwnersPerRow; ++j)
            rows += swatch(fill(owners[j].player), 14, 14) + "<TD ALIGN=\"LEFT\">" +
                    font(kLegendSize, labelText(owners[j].alias)) + "</TD>";
        rows += "</TR>";
    }
    return "<TABLE BORDER=\"0\" CELLBORDER=\"0\" CELLSPACING=\"4\" CELLPADDING=\"0\">" + rows +
           "</TABLE>";
}

std::string legendLabel(const UniverseMap& map) {
    std::string rows = legendRow(font(kTitleSize, "<B>Vexmoor universe</B>"));
    const std::string reach =
        map.reach.earth == 0
            ? std::string("No sector holds Earth, so the warps reach none")
            : std::to_string(map.reach.count) + " of " + std::to_string(kSectorCount) +
                  " sectors reached from Earth's sector, " + std::to_string(map.reach.earth);
    rows += legendRow(font(kLegendSize, reach));
    if (!map.owners.empty()) rows += legendRow(ownerTable(map.owners));
    const char* key[] = {
        "Sectors, planets and forces in their owner's colour; asteroids in italics",
        "Ports by trade in ore, organics, equipment: B buys, S sells",
        "F fighters, M mines: the bar a step longer for every tenfold",
        "Line: warps both ways; arrow: one way; dashed: a worm hole (sectors more than 74 apart)",
    };
    for (const char* line : key) rows += legendRow(font(kLegendSize, line));
    rows += legendRow(font(kLegendSize, "<FONT COLOR=\"" + std::string(kUnreachedColour) +
                                            "\">Red: not reached from Earth</FONT>"));
    return "<TABLE BORDER=\"0\" CELLBORDER=\"0\" CELLSPACING=\"2\" CELLPADDING=\"1\">" + rows +
           "</TABLE>";
}

char* text(const std::string& s) {
    return const_cast<char*>(s.c_str());
}

class Graph {
  public:
    Graph() : gvc_(gvContextPlugins(kPlugins, 0)) {
        g_ = agopen(text("universe"), Agdirected, nullptr);
    }
    ~Graph() {
        if (laidOut_) gvFreeLayout(gvc_, g_);
        agclose(g_);
        gvFreeContext(gvc_);
    }
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    Agraph_t* root() const { return g_; }

    void defaults(int kind, std::initializer_list<std::pair<const char*, std::string>> values) {
        for (const auto& [name, value] : values) agattr(g_, kind, text(name), text(value));
    }
    void set(void* object, const char* name, const std::string& value) {
        agsafeset(object, text(name), text(value), text(""));
    }
    void setHtml(void* object, const char* name, const std::string& markup) {
        char* html = agstrdup_html(g_, text(markup));
        agsafeset(object, text(name), html, text(""));
        agstrfree(g_, html);
    }

    std::string svg() {
        if (gvLayout(gvc_, g_, "neato") != 0) throw MapError("Graphviz: " + reported);
        laidOut_ = true;
        char* data = nullptr;
        unsigned length = 0;
        if (gvRenderData(gvc_, g_, "svg", &data, &length) != 0 || !data)
            throw MapError("Graphviz: " + reported);
        std::string out(data, length);
        gvFreeRenderData(data);
        return out;
    }

  private:
    GVC_t* gvc_;
    Agraph_t* g_;
    bool laidOut_ = false;
};

void drawSector(Graph& graph, Agnode_t* node, const MapSector& s) {
    std::string classes = "sector";
    if (s.earth) classes += " earth";
    if (!s.reached) classes += " unreached";
    graph.set(node, "id", "sector" + std::to_string(s.number));
    graph.set(node, "class", classes);
    graph.set(node, "tooltip", labelText(s.details));
    graph.set(node, "fillcolor", fill(s.owner));
    if (plain(s)) {
        graph.set(node, "label", std::to_string(s.number));
    } else {
        graph.setHtml(node, "label", sectorLabel(s));
        graph.set(node, "shape", "box");
        graph.set(node, "style", "rounded,filled");
    }
    if (s.earth) {
        graph.set(node, "shape", "box");
        graph.set(node, "style", "filled");
        graph.set(node, "peripheries", "2");
        graph.set(node, "penwidth", "2");
    }
    if (!s.reached) {
        graph.set(node, "color", kUnreachedColour);
        graph.set(node, "fontcolor", kUnreachedColour);
        graph.set(node, "penwidth", "3");
    }
}

void drawLine(Graph& graph, Agnode_t* from, Agnode_t* to, const WarpLine& line) {
    Agedge_t* edge = agedge(graph.root(), from, to, nullptr, 1);
    graph.set(edge, "id",
              "warp" + std::to_string(line.from) + (line.bothWays ? "-" : "-to-") +
                  std::to_string(line.to));
    std::string classes = line.bothWays ? "warp two-way" : "warp one-way";
    if (line.bothWays) graph.set(edge, "dir", "none");
    if (line.wormHole) {
        classes += " worm-hole";
        graph.set(edge, "style", "dashed");
        graph.set(edge, "color", kWormHoleColour);
        graph.set(edge, "len", "2");
    }
    graph.set(edge, "class", classes);
}

}  // namespace

std::string mapSvg(const UniverseMap& map) {
    reported.clear();
    const agusererrf before = agseterrf(collect);
    struct Restore {
        agusererrf f;
        ~Restore() { agseterrf(f); }
    } restore{before};

    Graph graph;
    graph.defaults(AGRAPH, {{"overlap", "prism"},
                            {"sep", "+10"},
                            {"start", "1"},
                            {"outputorder", "edgesfirst"},
                            {"pad", "0.3"},
                            {"fontname", kFont},
                            {"labelloc", "t"},
                            {"labeljust", "l"}});
    graph.defaults(AGNODE, {{"shape", "circle"},
                            {"style", "filled"},
                            {"color", kOutline},
                            {"fontname", kFont},
                            {"fontsize", std::to_string(kNumberSize)},
                            {"margin", "0.04"}});
    graph.defaults(AGEDGE, {{"color", kLineColour}, {"arrowsize", "0.7"}, {"penwidth", "1.2"}});
    graph.setHtml(graph.root(), "label", legendLabel(map));

    std::vector<Agnode_t*> nodes(kSectorCount + 1, nullptr);
    for (const MapSector& s : map.sectors) {
        nodes[s.number] = agnode(graph.root(), text(std::to_string(s.number)), 1);
        drawSector(graph, nodes[s.number], s);
    }
    for (const WarpLine& line : map.lines) drawLine(graph, nodes[line.from], nodes[line.to], line);
    return graph.svg();
}

}  // namespace vex
