// vtzpack: the vendor's package tool. `vtzpack --help` lists the commands, `vtzpack help COMMAND` explains one.
//   vtzpack build MANIFEST -o PACKAGE [--smallest] [--quiet] [--follow-outside-links] [--require-program]
//                 [SIGNING KEY]
//                                        makes a package from a manifest and its source folder,
//                                        signed with the vendor's key when given one (a PKCS#12
//                                        file, a token's key, a certificate of the Windows store;
//                                        the options or SIGN_* in the environment)
//   vtzpack sign PACKAGE (SIGNING KEY | --request FILE | --sign-cert CERT --signature FILE)
//                                        signs a package made unsigned, with a key or in two
//                                        steps with a signing service
//   vtzpack list PACKAGE [--json] [--quiet]         prints everything a package holds, and who signed it
//   vtzpack verify PACKAGE --installer SETUP.EXE
//                                        exits 0 only when that installer would take the package
//   vtzpack list-backup ARCHIVE [--json] [--quiet]  prints every record of a backup archive
//   vtzpack backup-path TEXT             prints the backup archive's path for a folder-box text
//   vtzpack extract PACKAGE -o DIR [--force] [--quiet] [PATTERN...]
//   vtzpack extract-backup ARCHIVE -o DIR [--force] [--quiet] [PATTERN...]
//                                        write the entries or records below DIR, one line each
// Any failure ends with exit status 1 and one line on stderr that names the problem; nothing
// is printed for a package until all of it has been read. Work that takes more than a second
// shows its progress on stderr when that is a terminal, unless --quiet or --json is given.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "formats/archive_name.h"
#include "formats/backup_archive.h"
#include "formats/error.h"
#include "formats/fields.h"
#include "formats/file_stream.h"
#include "formats/inflate_stream.h"
#include "formats/package.h"
#include "formats/package_signature.h"
#include "signing/package_acceptance.h"
#include "tools/vtzpack/backup_listing.h"
#include "tools/vtzpack/build_package.h"
#include "tools/vtzpack/command_help.h"
#include "tools/vtzpack/counting_stream.h"
#include "tools/vtzpack/extract.h"
#include "tools/vtzpack/listing.h"
#include "tools/vtzpack/progress_meter.h"
#include "tools/vtzpack/command_line.h"
#include "tools/vtzpack/sign_command.h"
#include "tools/vtzpack/signing_settings.h"
#include "tools/vtzpack/stream_package.h"
#include "tools/vtzpack/windows1252.h"
#include "tools/vtzpack/segment_writer.h"

using namespace vantrim;
using namespace vantrim::vtzpack;

namespace {

constexpr const char* kUsage =
    "usage: vtzpack build MANIFEST -o PACKAGE [--smallest] [--quiet] [--follow-outside-links] [--require-program] "
    "[SIGNING KEY]\n"
    "       vtzpack sign PACKAGE (SIGNING KEY | --request FILE | --sign-cert CERT --signature FILE)\n"
    "       vtzpack list PACKAGE [--json] [--quiet]\n"
    "       vtzpack verify PACKAGE --installer SETUP.EXE\n"
    "       vtzpack list-backup ARCHIVE [--json] [--quiet]\n"
    "       vtzpack backup-path TEXT\n"
    "       vtzpack extract PACKAGE -o DIR [--force] [--quiet] [PATTERN...]\n"
    "       vtzpack extract-backup ARCHIVE -o DIR [--force] [--quiet] [PATTERN...]\n";

constexpr const char* kMoreHelp =
    "       vtzpack help [COMMAND]    vtzpack --help    vtzpack --version\n";

int usage(const UsageError& error) {
    std::fprintf(stderr, "%s\n%s%s", error.line.c_str(), kUsage, kMoreHelp);
    return 2;
}

// A progress line only where a person watches, and never beside JSON.
bool showProgress(bool quiet, bool json = false) { return !quiet && !json && ProgressMeter::standardErrorIsTerminal(); }

// MANIFEST -o PACKAGE [--smallest] [--quiet] [--follow-outside-links] [--require-program] and
// the signing options, in any order.
int build(const std::vector<std::string>& args) {
    std::string manifest, output;
    SigningOptions signing;
    bool haveManifest = false, haveOutput = false, quiet = false;
    Compression compression = Compression::Default;
    BuildOptions options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const bool valued = i + 1 < args.size();
        if (takeSigningOption(args, i, signing)) continue;
        if (args[i] == "-o" && valued && !haveOutput) {
            output = args[++i];
            haveOutput = true;
        } else if (args[i] == "--smallest") {
            compression = Compression::Smallest;
        } else if (args[i] == "--quiet") {
            quiet = true;
        } else if (args[i] == "--follow-outside-links") {
            options.followOutsideLinks = true;
        } else if (args[i] == "--require-program") {
            options.requireProgram = true;
        } else if (!haveManifest && !(args[i].size() > 1 && args[i][0] == '-')) {
            manifest = args[i];
            haveManifest = true;
        } else {
            std::vector<const char*> valuedOptions = kSigningOptionNames;
            valuedOptions.push_back("-o");
            unexpectedArgument("build", args, i, valuedOptions);
        }
    }
    if (!haveManifest) usageError("build", "MANIFEST is missing");
    if (!haveOutput) usageError("build", "-o PACKAGE is missing");
    if (compression == Compression::Smallest && !haveZopfli())
        throw Error("--smallest needs Zopfli, which this vtzpack was built without; build the package with the "
                    "Linux vtzpack, or without --smallest");
    // The key is opened before the work, so that a wrong PIN or a token that is not there
    // stops the build at once, with nothing written.
    const std::optional<signing::SigningSettings> sign = signingSettings(signing);
    const std::unique_ptr<signing::PackageSigner> key = sign ? signing::openSigner(*sign) : nullptr;
    BuiltPackage built;
    std::string signer;
    {
        ProgressMeter meter(showProgress(quiet));
        built = buildPackageFile(readManifest(manifest), output, compression, meter.callback(),
                                 [&](const std::string& written) {
                                     if (!sign) return;
                                     meter.clear();
                                     signer = signPackageFile(written, *key);
                                 },
                                 options);
    }
    for (const std::string& warning : built.warnings) std::fprintf(stderr, "vtzpack: %s\n", warning.c_str());
    std::printf("%s: %llu entries, %llu removal strings, %lld bytes\n", output.c_str(),
                static_cast<unsigned long long>(built.entries), static_cast<unsigned long long>(built.removalStrings),
                static_cast<long long>(built.bytes));
    if (sign)
        std::printf("%s: signed by \"%s\" (SHA-256)\n", output.c_str(), signer.c_str());
    else
        std::printf("%s: not signed (SIGN_CERT is not set)\n", output.c_str());
    // Last: every file of the source folder is among these, or the build would have stopped.
    std::printf("%s: %llu %s packed", output.c_str(), static_cast<unsigned long long>(built.entries),
                built.entries == 1 ? "file" : "files");
    if (built.throughLinks > 0)
        std::printf(" (%llu of them through links)", static_cast<unsigned long long>(built.throughLinks));
    std::printf("\n");
    return 0;
}

int verify(const std::string& packagePath, const std::string& installerPath) {
    // A missing or unreadable installer is an error, not an unsigned one.
    FileStream(installerPath, OpenMode::Read);
    const std::optional<signing::Certificate> installer = signing::programSigner(installerPath);
    FileStream file(packagePath, OpenMode::Read);
    signing::PackageJudgement judgement = signing::judgePackage(file, installer);
    if (judgement.verdict == signing::Verdict::Accepted && installer) {
        // The cabinet decoded to its end, as the installer's first pass decodes it: its
        // compressed data must end where the signed bytes do.
        file.seek(0);
        skipPackageHead(file);
        InflateStream cabinet(file);
        cabinet.finish();
        signing::judgeCabinetEnd(judgement, file.position());
    }
    if (!installer) {
        std::printf("%s is not signed: it installs any package\n", installerPath.c_str());
    } else if (judgement.verdict == signing::Verdict::Accepted) {
        std::printf("%s: signed by \"%s\", as %s is: accepted\n", packagePath.c_str(),
                    judgement.signer->subject.c_str(), installerPath.c_str());
    } else {
        throw Error(packagePath + " would be refused by " + installerPath + ": " +
                    signing::refusalText(judgement, *installer));
    }
    return flushedOutput();
}

// ARCHIVE [--json] [--quiet]
struct ListArguments {
    std::string path;
    bool json = false, quiet = false;
};

ListArguments listArguments(const std::vector<std::string>& args) {
    ListArguments list;
    bool havePath = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--json") list.json = true;
        else if (args[i] == "--quiet") list.quiet = true;
        else if (havePath || (args[i].size() > 1 && args[i][0] == '-')) unexpectedArgument(args[0], args, i, {});
        else list.path = args[i], havePath = true;
    }
    if (!havePath) usageError(args[0], args[0] == "list" ? "PACKAGE is missing" : "ARCHIVE is missing");
    return list;
}

CountingStream::Told readingMeter(ProgressMeter& meter) {
    const Progress progress = meter.callback();
    if (!progress) return {};
    return [progress](std::int64_t position, std::int64_t size) {
        progress({0, 0, static_cast<std::uint64_t>(position), static_cast<std::uint64_t>(size)});
    };
}

void standardOutput(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// The package is read as a stream, keeping of each entry its fields and the hash of its data;
// nothing is printed before all of it has been read.
int list(const ListArguments& args) {
    PackageListing listing;
    signing::PackageJudgement signature;
    {
        ProgressMeter meter(showProgress(args.quiet, args.json));
        FileStream file(args.path, OpenMode::Read);
        CountingStream counted(file, readingMeter(meter));
        listing = readPackageListing(counted);
        signature = signing::readPackageSignature(file);
    }
    if (args.json) writeListingJson(listing, signature, standardOutput);
    else writeListingTable(listing, signature, standardOutput);
    return flushedOutput();
}

int listBackup(const ListArguments& args) {
    BackupListing listing;
    {
        ProgressMeter meter(showProgress(args.quiet, args.json));
        FileStream file(args.path, OpenMode::Read);
        CountingStream counted(file, readingMeter(meter));
        listing = readBackupListing(counted);
    }
    if (args.json) writeBackupListingJson(listing, standardOutput);
    else writeBackupListingTable(listing, standardOutput);
    return flushedOutput();
}

// On Windows the arguments come in the ANSI code page, elsewhere in UTF-8.
std::string ansiArgument(const std::string& text) {
#ifdef _WIN32
    return text;
#else
    return windows1252FromUtf8(text);
#endif
}

// The key is made from the folder-box text's ANSI bytes.
int backupPath(const std::string& text) {
    std::printf("%s\n", archivePathFor(ansiArgument(text)).c_str());
    return flushedOutput();
}

// ARCHIVE -o DIR [--force] [PATTERN...], options anywhere; "--" ends them.
int extract(const std::vector<std::string>& args, bool backup) {
    std::string archive;
    bool haveArchive = false, haveFolder = false, optionsEnd = false, quiet = false;
    ExtractOptions options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!optionsEnd && args[i] == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && args[i] == "-o" && i + 1 < args.size() && !haveFolder) {
            options.folder = args[++i];
            haveFolder = true;
        } else if (!optionsEnd && args[i] == "--force") {
            options.force = true;
        } else if (!optionsEnd && args[i] == "--quiet") {
            quiet = true;
        } else if (!optionsEnd && args[i].size() > 1 && args[i][0] == '-') {
            unexpectedArgument(args[0], args, i, {"-o"});
        } else if (!haveArchive) {
            archive = args[i];
            haveArchive = true;
        } else {
            options.patterns.push_back(ansiArgument(args[i]));
        }
    }
    if (!haveArchive) usageError(args[0], backup ? "ARCHIVE is missing" : "PACKAGE is missing");
    if (!haveFolder) usageError(args[0], "-o DIR is missing");
    if (options.folder.empty()) usageError(args[0], "-o DIR is empty");
    ProgressMeter meter(showProgress(quiet));
    options.progress = meter.callback();
    // A written file's line takes the progress line's place, which comes back below it.
    const WrittenLine written = [&](const std::string& line) {
        meter.clear();
        std::printf("%s\n", line.c_str());
        flushedOutput();
    };
    if (backup)
        extractBackup(archive, options, written);
    else
        extractPackage(archive, options, written);
    return flushedOutput();
}

// PACKAGE --installer SETUP.EXE, in either order.
int verifyCommand(const std::vector<std::string>& args) {
    std::string package, installer;
    bool havePackage = false, haveInstaller = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--installer" && i + 1 < args.size() && !haveInstaller) {
            installer = args[++i];
            haveInstaller = true;
        } else if (!havePackage && !(args[i].size() > 1 && args[i][0] == '-')) {
            package = args[i];
            havePackage = true;
        } else {
            unexpectedArgument("verify", args, i, {"--installer"});
        }
    }
    if (!havePackage) usageError("verify", "PACKAGE is missing");
    if (!haveInstaller) usageError("verify", "--installer SETUP.EXE is missing");
    return verify(package, installer);
}

// --help (or -h) before a "--" asks for the command's help rather than running it.
bool asksForHelp(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i)
        if (args[i] == "--help" || args[i] == "-h") return true;
    return false;
}

int printHelp(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return flushedOutput();
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) usageError("", "no command given");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || (command == "help" && args.size() == 1)) return printHelp(toolHelp());
    if (command == "--version") return printHelp("vtzpack " + std::string(toolVersion()) + "\n");
    if (command == "help") {
        if (args.size() > 2) usageError("help", "\"" + args[2] + "\" is one argument too many");
        const std::optional<std::string> help = commandHelp(args[1]);
        if (!help) usageError("help", "there is no command \"" + args[1] + "\"");
        return printHelp(*help);
    }
    if (commandHelp(command) && asksForHelp(args)) return printHelp(*commandHelp(command));
    if (command == "build") return build(args);
    if (command == "verify") return verifyCommand(args);
    if (command == "sign") return signCommand(args);
    if (command == "list" || command == "list-backup") {
        const ListArguments list = listArguments(args);
        return command == "list" ? ::list(list) : listBackup(list);
    }
    if (command == "backup-path") {
        if (args.size() < 2) usageError(command, "TEXT is missing");
        if (args.size() > 2) usageError(command, "\"" + args[2] + "\" is one argument too many");
        return backupPath(args[1]);
    }
    if (command == "extract") return extract(args, false);
    if (command == "extract-backup") return extract(args, true);
    usageError("", (command.size() > 1 && command[0] == '-' ? "unknown option \"" : "unknown command \"") + command + "\"");
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return run(args);
    } catch (const UsageError& e) {
        return usage(e);
    } catch (const Error& e) {
        std::fprintf(stderr, "vtzpack: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vtzpack: %s\n", e.what());
    }
    return 1;
}
