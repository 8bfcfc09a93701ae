/*
 * Measures how fast the HTML sanitiser works against bare parsing of the same input, or generates
 * a corpus to measure on. With --generate it writes seeded files and stops there. Otherwise it
 * gathers the input files, times the sanitiser on each, writes the results to the output folder
 * and then times the parser on the files that were accepted. The best times are summed over the
 * accepted files, and the closing lines turn them into throughput and a ratio. A failed read or
 * parse throws and ends the whole run.
 */
#include "Benchmarks.h"

#include "HTML/HTMLDocument.h"
#include "HTMLCorpusGenerator.h"
#include "Privacy/HTMLSanitizer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvane::bench {

namespace {

namespace fs = std::filesystem;

// An exception from the body passes straight through and gives no time, so a body whose failure
// should be timed has to catch it itself.
double millisecondsOf(const auto& body)
{
    const auto started = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// This thread's processor time: the figure that other work on a shared machine does not inflate.
double threadCpuMilliseconds()
{
    // Only the difference of two readings matters; 1 s and 500,000,000 ns join into 1500 ms.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

void writeFile(const fs::path& path, std::string_view content)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Catches a failed open as well, because write does nothing on a stream that is already in a
    // failed state.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// Writes newsletters and replies of 10 to 300 KB until `megabytes` are reached, and beside
// them large/newsletter-3mb.html just under the sanitiser's size limit.
int generate(const fs::path& directory, std::int64_t megabytes, std::uint64_t seed)
{
    fs::create_directories(directory / "large");
    HTMLCorpusGenerator generator(seed);
    // Sizes come from an engine of their own, derived from the same seed, so drawing them takes
    // nothing from the generator's sequence.
    std::mt19937_64 sizes(seed ^ 0x5a17);
    std::size_t total = 0;
    int count = 0;
    while (total < static_cast<std::size_t>(megabytes) * 1'000'000) {
        const std::size_t bytes = std::uniform_int_distribution<std::size_t>(10'000, 290'000)(sizes);
        // Two newsletters, then a reply: counts 0, 1 and 2 give newsletter-0000.html,
        // newsletter-0001.html and reply-0002.html.
        const bool newsletter = count % 3 != 2;
        const std::string html = newsletter ? generator.newsletter(bytes) : generator.reply(bytes);
        char name[64];
        std::snprintf(name, sizeof name, "%s-%04d.html", newsletter ? "newsletter" : "reply", count);
        writeFile(directory / name, html);
        total += html.size();
        ++count;
    }
    // It lies in a subfolder, which the folder scan in runSanitize does not descend into, so it
    // must be passed to --in by its own path. Its size is not in the printed total.
    writeFile(directory / "large" / "newsletter-3mb.html", generator.newsletter(2'990'000));
    std::printf("sanitize --generate: %d files, %.1f MB in %s, and %s\n", count, static_cast<double>(total) / 1e6,
        directory.c_str(), (directory / "large" / "newsletter-3mb.html").c_str());
    return 0;
}

}  // namespace

// Sanitises one .html file or every .html file of a folder, writing for each NAME.html the
// document NAME.out.html (when accepted) and NAME.json with what the sanitiser found. Each file is
// sanitised and, when accepted, parsed alone (gumbo and our tree copy) for the comparison, three
// times each; the fastest run of each counts.
int runSanitize(const BenchArguments& arguments)
{
    if (const auto directory = arguments.optional("generate")) {
        return generate(
            *directory, arguments.number("megabytes", 24), static_cast<std::uint64_t>(arguments.number("seed", 1)));
    }
    const fs::path input = arguments.required("in");
    const fs::path output = arguments.required("out");
    const bool allowRemote = arguments.flag("allow-remote");
    constexpr int runs = 3;

    std::vector<fs::path> files;
    if (fs::is_directory(input)) {
        for (const auto& entry : fs::directory_iterator(input)) {
            const std::string name = entry.path().filename().string();
            // Leaving out .out.html lets --out name the same folder as --in without results of an
            // earlier run coming back as input.
            if (entry.is_regular_file() && name.ends_with(".html") && !name.ends_with(".out.html")) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(input);
    }
    if (files.empty()) {
        throw std::invalid_argument("no .html files in " + input.string());
    }
    fs::create_directories(output);

    // The ratio compares like with like: only inputs the sanitiser accepted are parsed alone. A
    // refused input may be one the parser would take far longer on than the sanitiser's refusal.
    std::size_t acceptedBytes = 0;
    std::size_t refused = 0;
    double sanitizeMilliseconds = 0;
    double parseMilliseconds = 0;
    double slowest = 0;
    double slowestCpu = 0;
    std::string slowestName;
    for (const fs::path& file : files) {
        const std::string html = readFile(file);
        const std::string stem = file.stem().string();
        nlohmann::json report;
        std::optional<SanitizedHTML> result;
        double best = 0;
        double bestCpu = 0;
        for (int run = 0; run < runs; ++run) {
            const double cpuStarted = threadCpuMilliseconds();
            // The refusal is caught inside the timed body, so its time is measured like that of an
            // accepted file. Other exceptions end the benchmark.
            const double elapsed = millisecondsOf([&] {
                try {
                    result = HTMLSanitizer::sanitize(html, allowRemote);
                } catch (const HTMLSanitizer::Failure& failure) {
                    result.reset();
                    report["failure"] = std::string(toString(failure.kind()));
                }
            });
            const double cpu = threadCpuMilliseconds() - cpuStarted;
            // The first run sets the minimum, since best starts at 0 and would otherwise win. Runs
            // of 12, 9 and 10 ms give 9. The processor time has a minimum of its own, perhaps from
            // another run.
            best = run == 0 ? elapsed : std::min(best, elapsed);
            bestCpu = run == 0 ? cpu : std::min(bestCpu, cpu);
        }
        report["elapsedMs"] = best;
        report["trackers"] = result ? result->trackersBlocked : 0;
        report["remoteBlocked"] = result ? result->remoteBlocked : 0;
        report["linkWarnings"] = nlohmann::json::array();
        if (result) {
            for (const LinkWarning& warning : result->linkWarnings) {
                report["linkWarnings"].push_back(warning.toJSON());
            }
            writeFile(output / (stem + ".out.html"), result->html);
        } else {
            // Removes the document an earlier run may have left, which would contradict the new
            // report; a missing file is no error.
            fs::remove(output / (stem + ".out.html"));
        }
        writeFile(output / (stem + ".json"), report.dump(2) + "\n");

        // Comes before refused files are skipped, so the slowest one may be a refusal.
        if (best > slowest) {
            slowest = best;
            slowestCpu = bestCpu;
            slowestName = file.filename().string();
        }
        if (!result) {
            ++refused;
            continue;
        }
        double bestParse = 0;
        for (int run = 0; run < runs; ++run) {
            const double elapsed = millisecondsOf([&] {
                if (HTMLDocument::parse(html) == nullptr) {
                    throw std::runtime_error("the parser gave no document for " + file.string());
                }
            });
            bestParse = run == 0 ? elapsed : std::min(bestParse, elapsed);
        }
        acceptedBytes += html.size();
        sanitizeMilliseconds += best;
        parseMilliseconds += bestParse;
    }
    std::printf("slowest: %s in %.1f ms (%.1f ms of processor time)\n", slowestName.c_str(), slowest, slowestCpu);
    if (acceptedBytes == 0) {
        std::printf("sanitize: %zu files, all refused\n", files.size());
        std::fflush(stdout);
        return 0;
    }
    // Rates use the summed best times: 30 MB in 600 ms of sanitising is 50 MB/s, in 200 ms of
    // parsing 150 MB/s, and the ratio 3.00 means sanitising took three times as long.
    const double megabytes = static_cast<double>(acceptedBytes) / 1e6;
    const double sanitizeRate = megabytes / (sanitizeMilliseconds / 1000);
    const double parseRate = megabytes / (parseMilliseconds / 1000);
    std::printf("sanitize: %zu files, %zu refused; accepted %.1f MB, %.1f MB/s, parse-only %.1f MB/s, ratio %.2f\n",
        files.size(), refused, megabytes, sanitizeRate, parseRate, parseRate / sanitizeRate);
    std::fflush(stdout);
    return 0;
}

}  // namespace corvane::bench
