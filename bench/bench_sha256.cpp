// Measures SHA-256's rate with each engine, over the same bytes fed in 1 MiB pieces as a file is read
// (one piece again and again, so that the figure is the hashing's and not the memory's): the processor's
// SHA instructions where it has them, and the fallback of processors without them, the system's CNG on
// Windows and portable code elsewhere. Builds natively and for Windows (run under Wine there).
//   bench_sha256 [SIZE_MIB]   (default 256)

#include "Sha256.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr std::size_t Piece = 1 << 20;
constexpr int Rounds = 3;

struct TFigure {
    double Seconds;
    TSha256::TDigest Digest;
};

// The best of the rounds: the others were slowed by something else.
TFigure Hashed(TSha256::TEngine Engine, const std::vector<unsigned char>& Bytes, std::size_t Pieces) {
    TFigure Best{1e9, {}};
    for (int Round = 0; Round < Rounds; ++Round) {
        const auto Start = std::chrono::steady_clock::now();
        TSha256 Hash(Engine);
        for (std::size_t I = 0; I < Pieces; ++I)
            Hash.Update(Bytes.data(), Bytes.size());
        const TSha256::TDigest Digest = Hash.Final();
        const double Seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        if (Seconds < Best.Seconds)
            Best = {Seconds, Digest};
    }
    return Best;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::size_t Mib = argc > 1 ? std::stoul(argv[1]) : 256;
        std::vector<unsigned char> Bytes(Piece);
        for (std::size_t I = 0; I < Bytes.size(); ++I)
            Bytes[I] = static_cast<unsigned char>(I * 2654435761u >> 13);

        const bool Instructions = TSha256::HasShaInstructions();
        std::printf("SHA-256 of %zu MiB in pieces of 1 MiB, best of %d; SHA instructions: %s\n", Mib, Rounds,
                    Instructions ? "yes" : "no");
#ifdef _WIN32
        const char* FallbackName = "system's (CNG)";
#else
        const char* FallbackName = "portable";
#endif
        const struct {
            TSha256::TEngine Engine;
            const char* Name;
        } Engines[] = {{TSha256::TEngine::Best, Instructions ? "SHA instructions" : FallbackName},
                       {TSha256::TEngine::Fallback, FallbackName}};
        for (const auto& Engine : Engines) {
            const TFigure Figure = Hashed(Engine.Engine, Bytes, Mib);
            std::printf("  %-18s %8.0f MB/s   %s\n", Engine.Name, Mib * double(Piece) / 1e6 / Figure.Seconds,
                        HexOf(Figure.Digest).substr(0, 16).c_str());
        }
        return 0;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "bench_sha256: %s\n", Error.what());
        return 1;
    }
}
