#include "platform/app/Device.h"

#include <algorithm>
#include <sstream>

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/settings/Settings.h"

namespace hp {

namespace {

// Cuts blanks, tabs and line ends from both ends; inner ones stay. For " rate\n" a is 1 and b is
// 4, so four characters remain. A text of blanks alone gives "".
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

}  // namespace

class DesktopRatingDialog final : public NativeRatingDialog {
public:
    explicit DesktopRatingDialog(DeviceServices& owner) : owner_(owner) {}
    void request(const RatingRequest& r, std::function<void(RatingAnswer)> onAnswer) override {
        log::Info("rating dialog (desktop, not shown): \"{}\" / \"{}\" [{}] [{}]", r.title, r.message,
                  r.rateButton, r.laterButton);
        std::string answer = trim(Settings::Get("device.rating_answer"));
        // A request without a callback is not queued, so beforeUpdate can call each queued
        // callback without testing it.
        if (answer.empty() || !onAnswer) return;
        RatingAnswer a;
        if (answer == "rate") {
            a = RatingAnswer::Rate;
        } else if (answer == "remind") {
            a = RatingAnswer::Remind;
        } else if (answer == "declined") {
            a = RatingAnswer::Declined;
        } else {
            log::Warning("settings: device.rating_answer = \"{}\" is not rate, remind or declined; no answer",
                         answer);
            return;
        }
        // The frame stamp delays the answer: the callback does not run inside request(), so the
        // caller can finish its own work first.
        owner_.pending_.push_back({owner_.engine_.birthFrame(), a, std::move(onAnswer)});
    }

private:
    DeviceServices& owner_;
};

class DesktopPackageQuery final : public PackageQuery {
public:
    bool isInstalled(const std::string& packageId) override {
        // An empty list entry, as in "a,,b", would otherwise match an empty identifier.
        if (packageId.empty()) return false;
        std::stringstream ss(Settings::Get("device.installed_packages"));
        std::string item;
        while (std::getline(ss, item, ','))
            if (trim(item) == packageId) return true;
        return false;
    }
};

DeviceServices::DeviceServices(Engine& engine)
    : engine_(engine),
      rating_(std::make_unique<DesktopRatingDialog>(*this)),
      packages_(std::make_unique<DesktopPackageQuery>()) {}

DeviceServices::~DeviceServices() = default;

// Answers already queued belong to DeviceServices and are still delivered after the swap, but a
// reference taken earlier from ratingDialog() ends with the old dialog.
void DeviceServices::install(std::unique_ptr<NativeRatingDialog> dialog) {
    rating_ = dialog ? std::move(dialog) : std::make_unique<DesktopRatingDialog>(*this);
}

void DeviceServices::install(std::unique_ptr<PackageQuery> query) {
    packages_ = query ? std::move(query) : std::make_unique<DesktopPackageQuery>();
}

void DeviceServices::beforeUpdate() {
    // Due entries leave pending_ before a callback runs, because a callback may request another
    // rating and so grow pending_ during the walk.
    std::vector<Pending> due;
    uint64_t now = engine_.time().frameCount;
    for (auto it = pending_.begin(); it != pending_.end();) {
        // Strictly less: an entry stamped 10 stays while the count is 10 and goes out at 11.
        if (it->frame < now) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& p : due) {
        try {
            p.onAnswer(p.answer);
        } catch (const std::exception& e) {
            // A callback that throws a standard exception is logged, and the remaining answers
            // still go out.
            log::Error("rating dialog: the answer callback failed: {}", e.what());
        }
    }
}

DeviceServices* DeviceServices::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->system<DeviceServices>() : nullptr;
}

HP_ENGINE_SYSTEM(DeviceServices, 730);

void RatingDialog::Request(const RatingRequest& request, std::function<void(RatingAnswer)> onAnswer) {
    DeviceServices* d = DeviceServices::current();
    if (!d) {
        log::Warning("rating dialog: no engine is running; request dropped");
        return;
    }
    // Recorded before the hand-over, so the request is listed even if the dialog throws.
    d->requests_.push_back(request);
    d->ratingDialog().request(request, std::move(onAnswer));
}

bool PackageManager::IsInstalled(const std::string& packageId) {
    DeviceServices* d = DeviceServices::current();
    return d && d->packages().isInstalled(packageId);
}

DeviceOrientation Device::Orientation() {
    return Screen::height() > Screen::width() ? DeviceOrientation::Portrait
                                              : DeviceOrientation::LandscapeLeft;
}

}  // namespace hp
