#include "engine/install/package_signature_check.h"

#include "formats/error.h"
#include "signing/package_acceptance.h"

namespace vantrim {
namespace {

// The package as the check reads it, a piece at a time, letting window messages run between
// the pieces: hashing a large package takes a while (some 0.7 s for 150 MiB under Wine).
class AnsweringReader final : public Stream {
public:
    AnsweringReader(Stream& package, Host& host) : package_(package), host_(host) {}

    std::size_t read(void* buffer, std::size_t n) override {
        host_.pumpMessages();
        return package_.read(buffer, n);
    }
    std::size_t write(const void*, std::size_t) override { throw Error("The package is read only"); }
    std::int64_t position() const override { return package_.position(); }
    void seek(std::int64_t position) override { package_.seek(position); }
    std::int64_t size() const override { return package_.size(); }

private:
    Stream& package_;
    Host& host_;
};

} // namespace

void requireAcceptedPackage(Stream& package, const std::optional<signing::Certificate>& installerSigner, Host& host) {
    if (!installerSigner) return;
    AnsweringReader reader(package, host);
    const signing::PackageJudgement judgement = signing::judgePackage(reader, installerSigner);
    host.pumpMessages();
    if (judgement.verdict != signing::Verdict::Accepted) throw Error(signing::refusalText(judgement, *installerSigner));
}

} // namespace vantrim
