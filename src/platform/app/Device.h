#pragma once
// Services of the device the game asks about: the native rating dialog, the package manager (is an app
// installed?) and the screen orientation. One DeviceServices per engine holds the implementations;
// game code calls the static facades RatingDialog, PackageManager and Device.
//
// Desktop implementations (the default): the rating dialog opens nothing, records and logs the
// request, and answers with the setting `device.rating_answer` (rate, remind or declined) in the next
// frame, or never when it is empty; the package manager reports the packages listed in the setting
// `device.installed_packages` (comma-separated, blanks around names ignored), read at each query.
// Tests replace either with their own through DeviceServices::install.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace hp {

enum class RatingAnswer { Rate, Remind, Declined };

/// What the rating dialog shows.
struct RatingRequest {
    std::string title;
    std::string message;
    std::string rateButton;
    std::string laterButton;
};

/// The platform's native rating dialog.
class NativeRatingDialog {
public:
    virtual ~NativeRatingDialog() = default;
    /// Shows the dialog; `onAnswer` (may be empty) receives the player's answer on a later frame, or
    /// never when the dialog is dismissed without one.
    virtual void request(const RatingRequest& request, std::function<void(RatingAnswer)> onAnswer) = 0;
};

/// The platform's package manager.
class PackageQuery {
public:
    virtual ~PackageQuery() = default;
    /// True when an app with this package identifier is installed and can be launched; false for "".
    virtual bool isInstalled(const std::string& packageId) = 0;
};

class DeviceServices final : public EngineSystem {
public:
    explicit DeviceServices(Engine& engine);
    ~DeviceServices() override;

    NativeRatingDialog& ratingDialog() { return *rating_; }
    PackageQuery& packages() { return *packages_; }
    /// Replaces an implementation for the rest of the engine's life (nullptr restores the desktop one).
    void install(std::unique_ptr<NativeRatingDialog> dialog);
    void install(std::unique_ptr<PackageQuery> query);
    /// Every rating request made through the RatingDialog facade, in order (whatever the implementation).
    const std::vector<RatingRequest>& ratingRequests() const { return requests_; }

    /// Delivers the desktop dialog's answers that are due.
    void beforeUpdate() override;

    /// The current engine's services, or nullptr.
    static DeviceServices* current();

private:
    friend class RatingDialog;
    struct Pending {
        uint64_t frame;  // delivered in a frame after this one
        RatingAnswer answer;
        std::function<void(RatingAnswer)> onAnswer;
    };
    friend class DesktopRatingDialog;
    Engine& engine_;
    std::unique_ptr<NativeRatingDialog> rating_;
    std::unique_ptr<PackageQuery> packages_;
    std::vector<RatingRequest> requests_;
    std::vector<Pending> pending_;
};

class RatingDialog {
public:
    /// Records the request and hands it to the current dialog implementation; with no engine running
    /// logs a warning and does nothing.
    static void Request(const RatingRequest& request, std::function<void(RatingAnswer)> onAnswer = {});
};

class PackageManager {
public:
    /// See PackageQuery::isInstalled; false with no engine running.
    static bool IsInstalled(const std::string& packageId);
};

enum class DeviceOrientation { Portrait, LandscapeLeft };

class Device {
public:
    /// The screen's orientation, from its size: Portrait when taller than wide, else LandscapeLeft.
    static DeviceOrientation Orientation();
};

}  // namespace hp
