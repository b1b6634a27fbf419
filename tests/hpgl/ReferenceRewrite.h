#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hpgl/HpglRewriter.h"

namespace hpgl::test {

// A whole stream through Start and one Step per byte.
inline std::string RewriteByStep(std::string_view input) {
    HpglRewriter rewriter;
    rewriter.Start();
    std::string output;
    for (const char c : input) {
        output += rewriter.Step(c);
    }
    return output;
}

// A part of a stream through the batch entries, with the rewriter's state carried on.
inline std::string RewriteByBatch(HpglRewriter& rewriter, std::string_view part) {
    std::vector<std::size_t> replaced(HpglRewriter::MaxReplacements(part.size()));
    replaced.resize(rewriter.FindReplacements(part, replaced.data()));
    std::string output(HpglRewriter::MaxOutput(part.size()), '\0');
    output.resize(HpglRewriter::ReplaceInto(part, replaced, output.data()));
    return output;
}

// "first,first+1,...,last": last - first commas.
inline std::string Numbers(int first, int last) {
    std::string text;
    for (int n = first; n <= last; ++n) {
        if (n != first) {
            text += ',';
        }
        text += std::to_string(n);
    }
    return text;
}

}  // namespace hpgl::test
