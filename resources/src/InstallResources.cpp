#include <string>
#include <vector>

#include "resources/Resources.h"
#include "win16/Resources.h"

namespace resources {

void installResources() {
    std::vector<win16::IconResource> icons;
    icons.push_back(
        {std::string(kMainIconName), {}, [] {
             return std::vector{mainIcon(IconColours::Two), mainIcon(IconColours::Sixteen)};
         }});
    for (int day = 1; day <= 31; ++day) {
        icons.push_back(
            {"DAY" + std::to_string(day), {}, [day] { return std::vector{dayIcon(day)}; }});
    }
    icons.push_back({std::string(kLogoName), {}, [] { return std::vector{logo()}; }});
    win16::InstallResources(std::move(icons));
}

}  // namespace resources
