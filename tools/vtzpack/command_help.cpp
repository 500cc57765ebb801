/*
 * Holds a constant table that gives each vtzpack command a name, a usage line, a one-line summary
 * and its option details, and builds the printed help from it. toolHelp lists each command's usage
 * and summary in table order, then adds the help and --version lines and the meaning of the exit
 * statuses. commandHelp looks a name up in the same table and gives that command's usage, summary
 * and details. A command appears in help only through kCommands, and the table's order is the
 * order the general help prints.
 */
#include "tools/vtzpack/command_help.h"

#include <array>

namespace vantrim::vtzpack {
namespace {

// Every field points to a string literal, so the table needs no storage of its own; details may be
// "", as for backup-path, and commandHelp then leaves out the blank line and the details.
struct Command {
    const char* name;
    const char* usage;     // after "vtzpack "
    const char* summary;   // one line
    const char* details;   // the options, each on its own lines
};

// The options that name a signing key, the same for build and sign (a macro, so that the
// commands' texts stay literals).
#define SIGNING_KEY_HELP \
    "  SIGNING KEY, one of (each option else its variable: --sign-cert is SIGN_CERT, and so on):\n" \
    "  --sign-cert PFX --sign-password-file FILE\n" \
    "                             a PKCS#12 file with the key, and its password (the file's first line)\n" \
    "  --sign-pkcs11-uri URI --sign-pkcs11-module SO --sign-cert CERT --sign-pin-file FILE\n" \
    "                             a key on a token or HSM (Linux): its PKCS#11 URI, the module that reaches\n" \
    "                             the token, the key's certificate (PEM or DER) and the PIN (first line)\n" \
    "  --sign-thumbprint SHA1 [--sign-store user|machine]\n" \
    "                             a certificate of the Windows certificate store (vtzpack.exe), with its key\n" \
    "                             wherever Windows keeps it\n"

// The element type and count are deduced from the Command initializers; commandHelp matches names
// exactly, with case mattering, so "Build" finds nothing.
constexpr std::array kCommands = {
    Command{"build",
            "build MANIFEST -o PACKAGE [--smallest] [--quiet] [--follow-outside-links] [--require-program] "
            "[SIGNING KEY]",
            "makes a package from a manifest and its source folder; ends with the count of files packed",
            "  -o PACKAGE                 the package to write; it is replaced only when the new one is whole\n"
            "  --smallest                 compress with Zopfli: a few per cent smaller, about a hundred times slower\n"
            "  --quiet                    no progress on stderr\n"
            "  --follow-outside-links     pack what links out of the source folder lead to, rather than refuse them\n"
            "  --require-program          a program that no file of the package is: an error, not a warning\n"
            SIGNING_KEY_HELP
            "\n"
            "Every file below the source folder is packed, or the build stops, writing nothing, with\n"
            "one line that names it. It stops for:\n"
            "  - two files or folders whose names differ only in letter case (Windows holds them as one)\n"
            "  - a link that leads nowhere, or to a folder that holds the link (it would never end)\n"
            "  - a link that leads out of the source folder, unless --follow-outside-links: it would\n"
            "    ship a file of this machine to every customer\n"
            "  - a pipe, a socket or a device\n"
            "  - a name that every installer refuses (a \"..\" folder, a colon, a device name such as CON)\n"
            "  - a \"remove\" line that removes nothing: without a backslash (\"\\resolv.h\" removes\n"
            "    resolv.h from the install folder itself), empty, or ending with a backslash\n"
            "Links that lead inside the source folder are packed as the files and folders they lead to.\n"
            "A \"program\" that no file of the package is gets a warning on stderr: its shortcut relies\n"
            "on a file an earlier release installed.\n"},
    Command{"sign", "sign PACKAGE (SIGNING KEY | --request FILE | --sign-cert CERT --signature FILE)",
            "signs a package that was made without a signature; a failure leaves it as it was",
            SIGNING_KEY_HELP
            "  --request FILE             with a signing service, step 1: writes the bytes to be signed (DER);\n"
            "                             the service signs their SHA-256 with the key (RSA PKCS #1 v1.5 or ECDSA)\n"
            "  --sign-cert CERT --signature FILE\n"
            "                             step 2: the service's signature value (ECDSA's in DER or r and s side by\n"
            "                             side) with the certificate of its key, checked before it is attached\n"},
    Command{"list", "list PACKAGE [--json] [--quiet]", "prints everything a package holds, and who signed it",
            "  --json   one JSON object instead of the table\n"
            "  --quiet  no progress on stderr\n"},
    Command{"verify", "verify PACKAGE --installer SETUP.EXE",
            "exits 0 only when that installer would install the package",
            "  --installer SETUP.EXE  the installer to check the package's signature against\n"},
    Command{"list-backup", "list-backup ARCHIVE [--json] [--quiet]", "prints every record of a backup archive",
            "  --json   one JSON object instead of the table\n"
            "  --quiet  no progress on stderr\n"},
    Command{"backup-path", "backup-path TEXT", "prints the backup archive's path for a folder-box text", ""},
    Command{"extract", "extract PACKAGE -o DIR [--force] [--quiet] [PATTERN...]",
            "writes the package's entries below DIR, one line each",
            "  -o DIR     the folder to write into, made when missing\n"
            "  --force    replace files that exist\n"
            "  --quiet    no progress on stderr\n"
            "  PATTERN    only the entries whose folder\\name it matches (* and ?, letters in either case)\n"
            "  --         what follows is a pattern, even when it begins with -\n"},
    Command{"extract-backup", "extract-backup ARCHIVE -o DIR [--force] [--quiet] [PATTERN...]",
            "writes the archive's records below DIR, at their names below its folder, one line each",
            "  -o DIR     the folder to write into, made when missing\n"
            "  --force    replace files that exist\n"
            "  --quiet    no progress on stderr\n"
            "  PATTERN    only the records whose name below the folder it matches (* and ?, letters in either case)\n"
            "  --         what follows is a pattern, even when it begins with -\n"},
};

} // namespace

// VTZPACK_VERSION is defined neither here nor in the header, so it has to be given to the compiler
// when this file is built.
std::string_view toolVersion() { return VTZPACK_VERSION; }

std::string toolHelp() {
    // Opens with the tool's name line and a blank line, before the commands.
    std::string out = "vtzpack, the Vantrim package tool\n\n";
    // Each command gives two lines, such as "vtzpack backup-path TEXT" followed by "    prints the
    // backup archive's path for a folder-box text".
    for (const Command& c : kCommands) out += std::string("vtzpack ") + c.usage + "\n    " + c.summary + "\n";
    // The help and --version lines are written here rather than kept in the table, so
    // commandHelp("help") and commandHelp("--version") find nothing.
    out += "vtzpack help COMMAND\n    how one command is used, its options one by one\n"
           "vtzpack --version\n    prints the version\n\n"
           "A failure ends with exit status 1 and one line on stderr; a command line that is not\n"
           "understood, with exit status 2, a line that says why and the usage.\n";
    return out;
}

// A linear search of the table; *c.details tests the first character, so only a command with
// option text gets the blank line and the details after its summary.
std::optional<std::string> commandHelp(std::string_view command) {
    for (const Command& c : kCommands)
        if (command == c.name) return std::string("usage: vtzpack ") + c.usage + "\n\n" + c.summary + "\n" +
                                      (*c.details ? std::string("\n") + c.details : std::string());
    // An unknown command gets no text, so the caller decides how to report it.
    return std::nullopt;
}

} // namespace vantrim::vtzpack
