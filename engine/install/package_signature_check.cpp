#include "engine/install/package_signature_check.h"

#include "formats/error.h"
#include "signing/package_acceptance.h"

namespace vantrim {
namespace {

// The package as the check reads it: the window stays alive while hundreds of megabytes are
// hashed.
class PumpingStream final : public Stream {
public:
    PumpingStream(Stream& inner, Host& host) : inner_(inner), host_(host) {}
    std::size_t read(void* buffer, std::size_t n) override {
        const std::size_t got = inner_.read(buffer, n);
        host_.pumpMessages();
        return got;
    }
    std::size_t write(const void*, std::size_t) override { return 0; }
    std::int64_t position() const override { return inner_.position(); }
    void seek(std::int64_t position) override { inner_.seek(position); }
    std::int64_t size() const override { return inner_.size(); }

private:
    Stream& inner_;
    Host& host_;
};

} // namespace

void requireAcceptedPackage(Stream& package, const std::optional<signing::Certificate>& installerSigner, Host& host) {
    if (!installerSigner) return;
    PumpingStream pumping(package, host);
    const signing::PackageJudgement judgement = signing::judgePackage(pumping, installerSigner);
    if (judgement.verdict != signing::Verdict::Accepted) throw Error(signing::refusalText(judgement, *installerSigner));
}

} // namespace vantrim
