// The names a TLS certificate is good for, as the page's served names take them.
#pragma once

#include <string>
#include <vector>

namespace vex::host {

// The DNS names and IP addresses of the first certificate in the PEM file (its subject's common
// name when it has no DNS name); none when the file holds no certificate.
std::vector<std::string> certificateNames(const std::string& file);

}  // namespace vex::host
