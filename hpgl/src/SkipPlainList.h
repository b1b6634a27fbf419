// No include guard: BlockScan.h includes this once for each vector width, inside the namespace
// that defines `Bytes` for that width (under that width's target options), as simdjson builds
// its generic code once for each of its implementations.
//
// Inside a list almost every stretch holds digits, commas and line ends only. SkipPlainList
// skips such stretches as long as the count stays below the limit, adding their commas to
// `count`, and returns the first byte not skipped.
[[gnu::always_inline]] inline const char* SkipPlainList(const char* p, const char* end,
                                                        std::uint16_t& count) {
    constexpr std::size_t kStretch = 2 * kBlock;
    const Bytes semicolon = Bytes::Splat(';');
    const Bytes comma = Bytes::Splat(',');
    const Bytes aboveAt = Bytes::Splat('@' + 1);
    while (static_cast<std::size_t>(end - p) >= kStretch) {
        Bytes highest = Bytes::Zero();
        Bytes semicolons = Bytes::Zero();
        Bytes commas = Bytes::Zero();
        for (std::size_t at = 0; at < kStretch; at += Bytes::kSize) {
            const Bytes v = Bytes::Load(p + at);
            highest = Max(highest, v);
            semicolons = semicolons | (v == semicolon);
            // A match is -1 in its byte, so subtracting counts it; at most 8 per byte.
            commas = commas - (v == comma);
        }
        if (AnySet(semicolons | (Max(highest, aboveAt) == highest))) {
            break;
        }
        const unsigned counted = SumOfBytes(commas);
        if (count + counted >= HpglRewriter::kCommasPerList) {
            break;
        }
        count = static_cast<std::uint16_t>(count + counted);
        p += kStretch;
    }
    return p;
}
