#include "monetisation/GoogleAnalytics.h"

#include <fmt/format.h>

#include "monetisation/Guard.h"

#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/settings/Settings.h"

hp::Ref<GoogleAnalytics> GoogleAnalytics::instance;

void GoogleAnalytics::Awake() {
    if (instance && instance.get() != this) {
        hp::Destroy(gameObject());
        return;
    }
    hp::DontDestroyOnLoad(gameObject());
    instance = this;
}

void GoogleAnalytics::Start() {
    setFields();
}

// The fields are fixed once; a hit requested in the frame the sender was created (before its Start)
// fixes them first, so it never goes out with an empty tracking id.
void GoogleAnalytics::setFields() {
    if (fieldsSet_) return;
    fieldsSet_ = true;
    bundleID = "1";
    appName = "1";
    if (hp::PlayerPrefs::GetInt("AmazonAds", 0) == 1) {
        propertyID = AddIds::AmazonPropertyID();
        appVersion = "Amazon";
    } else {
        propertyID = AddIds::propertyID();
        appVersion = "Android";
    }
    screenRes = fmt::format("{}x{}", hp::Screen::width(), hp::Screen::height());
    clientID = hp::SystemInfo::deviceUniqueIdentifier();
}

std::string GoogleAnalytics::hit(const std::string& type, const std::string& tail) const {
    return fmt::format(
        "v=1&ul=en-us&t={}&sr={}&an={}&a=448166238&tid={}&aid={}&cid={}&_u=.sB&av={}&_v=ma1b3&{}&qt=2500&z="
        "185",
        type, screenRes, EscapeQueryValue(appName), propertyID, bundleID, EscapeQueryValue(clientID),
        appVersion, tail);
}

std::string GoogleAnalytics::screenHit(const std::string& title) const {
    return hit("appview", "cd=" + EscapeQueryValue(title));
}

std::string GoogleAnalytics::eventHit(const std::string& category, const std::string& action) const {
    return hit("event", "ec=" + EscapeQueryValue(category) + "&ea=" + EscapeQueryValue(action));
}

void GoogleAnalytics::LogScreenGuarded(const std::string& title) {
    GuardedCall("analytics", [&] {
        if (instance) instance->LogScreen(title);
    });
}

void GoogleAnalytics::LogScreen(const std::string& title) {
    setFields();
    send(screenHit(title));
}

void GoogleAnalytics::LogEvent(const std::string& titleCat, const std::string& titleAction) {
    setFields();
    send(eventHit(titleCat, titleAction));
}

namespace {
// The hit as a log line shows it: the tracking id and the device id are left out, since the log file
// stays on the device and is shared when players report problems.
std::string loggableHit(const std::string& query) {
    std::string out;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        if (pair.rfind("tid=", 0) == 0 || pair.rfind("cid=", 0) == 0) pair = pair.substr(0, 4) + "-";
        out += (out.empty() ? "" : "&") + pair;
        start = end + 1;
    }
    return out;
}
}  // namespace

void GoogleAnalytics::send(const std::string& query) {
    std::string endpoint = hp::Settings::Get("analytics.collect_url", "");
    if (endpoint.empty()) {
        hp::log::Info("analytics hit: {}", loggableHit(query));
        return;
    }
    inFlight_.push_back(hp::Http::Get(endpoint + "?" + query));
}

void GoogleAnalytics::Update() {
    // The reply is ignored; a finished request is simply let go.
    std::erase_if(inFlight_, [](const hp::HttpHandle& h) { return h.isDone(); });
}

HP_REFLECT(GoogleAnalytics)
    .field("propertyID", &GoogleAnalytics::propertyID)
    .field("bundleID", &GoogleAnalytics::bundleID)
    .field("appName", &GoogleAnalytics::appName)
    .field("appVersion", &GoogleAnalytics::appVersion)
    .staticField("instance", &GoogleAnalytics::instance)
    .op("LogScreen", &GoogleAnalytics::LogScreen);
