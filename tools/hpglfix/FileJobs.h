#pragma once

// What hpglfix does with one operand: the filter on standard input, a file rewritten in place
// (or not at all when nothing would change), a file checked, or a file rewritten to another.

#include <string>

#include "Options.h"
#include "StreamRewrite.h"

namespace hpglfix {

enum class Outcome { Unchanged, Changed, Failed };

class FileJobs {
public:
    explicit FileJobs(const Options& options) : options_(options) {}

    // Says on standard error why an operand failed, and with --verbose what it did.
    Outcome Run(const std::string& operand);

private:
    Outcome Filter(const std::string& operand);
    Outcome Check(const std::string& operand);
    Outcome RewriteTo(const std::string& operand, const std::string& output);
    Outcome RewriteInPlace(const std::string& file);
    void Tell(const std::string& name, std::uint64_t inserted, const char* what) const;

    const Options& options_;
    StreamRewriter rewriter_;
};

}  // namespace hpglfix
