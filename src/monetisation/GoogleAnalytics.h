#pragma once
// Screen-view and event hits of the analytics collection protocol (version 1), one HTTP GET each, fire
// and forget. One sender per run survives scene changes; later copies destroy themselves.
//
// The collection endpoint is the setting `analytics.collect_url` (the full address ending in
// "/collect"); when it is empty hits are logged ("analytics hit: ...") and not sent.

#include <string>
#include <vector>

#include "monetisation/AddIds.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"
#include "platform/net/Http.h"

class GoogleAnalytics : public hp::Behaviour {
public:
    std::string propertyID;  ///< sent as "tid"
    std::string bundleID;    ///< sent as "aid"; "1" from start
    std::string appName;     ///< sent as "an"; "1" from start
    std::string appVersion;  ///< sent as "av": "Android", or "Amazon" in an Amazon build
    static hp::Ref<GoogleAnalytics> instance;

    /// Sends a screen-view hit for `title`.
    void LogScreen(const std::string& title);
    /// The way other parts of the game report a screen: through the sender of this run, when there is
    /// one, with any failure caught and logged (it never stops the caller's own work).
    static void LogScreenGuarded(const std::string& title);
    /// Sends an event hit.
    void LogEvent(const std::string& titleCat, const std::string& titleAction);

    /// The query string of a screen-view hit (everything after "?").
    std::string screenHit(const std::string& title) const;
    std::string eventHit(const std::string& category, const std::string& action) const;

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    std::string hit(const std::string& type, const std::string& tail) const;
    void send(const std::string& query);
    void setFields();
    bool fieldsSet_ = false;
    std::vector<hp::HttpHandle> inFlight_;  // requests not finished yet, released once done
    std::string screenRes;
    std::string clientID;
};
