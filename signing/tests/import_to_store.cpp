// Puts a PKCS#12 file's certificate into the user's Personal certificate store with its key and
// prints its SHA-1 thumbprint: the command-line tests of signing from the store start from it.
//   import_to_store PFX PASSWORD_FILE
#include <cstdio>

#include "signing/tests/store_import.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: import_to_store PFX PASSWORD_FILE\n");
        return 2;
    }
    const std::string thumbprint = vantrim::signing::testing::importToUserStore(argv[1], argv[2]);
    if (thumbprint.empty()) {
        std::fprintf(stderr, "import_to_store: %s could not be put into the user's store (error %lu)\n", argv[1],
                     GetLastError());
        return 1;
    }
    std::printf("%s\n", thumbprint.c_str());
    return 0;
}
