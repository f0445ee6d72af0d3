// Script commands of the advertising services (see AdServices.h):
//   ads fake | ads desktop            switch every network to a fresh scripted fake or back to desktop
//   ads NETWORK KNOB VALUE            set a fake's behaviour: ready|supported|validated true|false,
//                                     delay SECONDS (load delay), show SECONDS (placeholder time),
//                                     outcome completed|skipped|failed
//   ads forget                        clear the fakes' call records
//   expect adcalls NETWORK "PREFIX" N the fake recorded N calls starting with PREFIX
//   expect adshown NETWORK KIND       the full-screen advertisement up now (KIND: video, interstitial,
//                                     rewarded_video, rewarded_interstitial); `expect adshown none`
//   expect banner NETWORK POSITION    a banner of the network is up at POSITION (Top, Bottom,
//                                     TopCenter, BottomCenter, Custom); `expect banner none`
// NETWORK is unity, audience_network, applovin or ironsource.

#include <fmt/format.h>

#include <cstdlib>

#include "platform/ads/AdServices.h"
#include "platform/script/ScriptRunner.h"

namespace hp {

namespace {

// Compares against settingsName(), so scripts spell networks exactly as the settings keys do. The
// match is case-sensitive, and a new network has to be added to this list before scripts can name
// it.
std::optional<AdNetwork> networkNamed(const std::string& name) {
    for (AdNetwork n :
         {AdNetwork::UnityAds, AdNetwork::AudienceNetwork, AdNetwork::AppLovin, AdNetwork::IronSource})
        if (name == settingsName(n)) return n;
    return std::nullopt;
}

// Works on its own copy. It turns "rewarded video" into "rewarded_video", which lets a script
// write the kind as a single word.
std::string underscored(std::string s) {
    for (char& c : s)
        if (c == ' ') c = '_';
    return s;
}

// Accepts just these two spellings; "True" or "1" gives nullopt, which the caller turns into an
// error text.
std::optional<bool> flag(const std::string& s) {
    if (s == "true") return true;
    if (s == "false") return false;
    return std::nullopt;
}

std::optional<double> seconds(const std::string& s) {
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // strtod leaves end at the first character it could not use, so "1.5s" is refused because of
    // the "s". The empty string needs its own test, since there end already points at the
    // terminator and the value would pass as 0.
    if (s.empty() || *end != '\0' || d < 0) return std::nullopt;
    return d;
}

const char* kUsage =
    "usage: ads fake | ads desktop | ads forget | ads NETWORK ready|supported|validated true|false | "
    "ads NETWORK delay|show SECONDS | ads NETWORK outcome completed|skipped|failed";

// Returns nullopt when the command was carried out, otherwise the text that says what was wrong
// with it. The one-word forms are tested first; whatever remains must be exactly NETWORK KNOB
// VALUE.
std::optional<std::string> adsCommand(const std::vector<std::string>& args) {
    AdServices* ads = AdServices::current();
    if (!ads) return "no advertising services are running";
    if (args.size() == 1 && args[0] == "fake") {
        ads->useFakes();
        return std::nullopt;
    }
    if (args.size() == 1 && args[0] == "desktop") {
        ads->useDesktop();
        return std::nullopt;
    }
    if (args.size() == 1 && args[0] == "forget") {
        // Clears the records only. The knobs in behaviour keep their values, so a script can set
        // up a fake, forget the calls made so far and count from zero.
        for (AdNetwork n :
             {AdNetwork::UnityAds, AdNetwork::AudienceNetwork, AdNetwork::AppLovin, AdNetwork::IronSource})
            ads->fake(n).calls.clear();
        return std::nullopt;
    }
    if (args.size() != 3) return kUsage;
    auto network = networkNamed(args[0]);
    if (!network) return "unknown network '" + args[0] + "'";
    // A reference into the services' own storage, so the assignments below change the fake itself.
    // It is reachable in desktop mode too: knobs set then are kept and apply once the fakes are
    // switched on.
    AdBehaviour& b = ads->fake(*network).behaviour;
    const std::string& knob = args[1];
    const std::string& value = args[2];
    if (knob == "ready" || knob == "supported" || knob == "validated") {
        // The value is parsed before anything is assigned, so a bad one leaves the knob as it was.
        // The conditional below yields the chosen field itself, not a copy, which is why it can
        // stand on the left of the assignment.
        auto f = flag(value);
        if (!f) return knob + " needs true or false";
        (knob == "ready" ? b.ready : knob == "supported" ? b.supported : b.rewardValidated) = *f;
    } else if (knob == "delay" || knob == "show") {
        auto s = seconds(value);
        if (!s) return knob + " needs a number of seconds >= 0";
        (knob == "delay" ? b.loadDelay : b.showSeconds) = *s;
    } else if (knob == "outcome") {
        if (value == "completed")
            b.outcome = ShowResult::Finished;
        else if (value == "skipped")
            b.outcome = ShowResult::Skipped;
        else if (value == "failed")
            b.outcome = ShowResult::Failed;
        else
            return "outcome needs completed, skipped or failed";
    } else {
        return kUsage;
    }
    return std::nullopt;
}

// Malformed arguments come back as the returned text, while the outcome of the comparison goes to
// r.expectation(). A wrong count therefore still returns nullopt.
std::optional<std::string> expectCalls(ScriptRunner& r, const std::vector<std::string>& args) {
    if (args.size() != 3) return "usage: expect adcalls NETWORK \"PREFIX\" N";
    AdServices* ads = AdServices::current();
    if (!ads) return "no advertising services are running";
    auto network = networkNamed(args[0]);
    if (!network) return "unknown network '" + args[0] + "'";
    char* end = nullptr;
    long want = std::strtol(args[2].c_str(), &end, 10);
    // Refuses empty text, trailing characters such as "3x", and negative numbers; the last matters
    // because want is converted to the unsigned size_t below.
    if (args[2].empty() || *end != '\0' || want < 0) return "N must be a count";
    const FakeAdNetwork& f = ads->fake(*network);
    // Counts by prefix: "show" matches each recorded call whose text begins that way, whatever its
    // arguments. Adding the opening bracket to the prefix pins down the full name.
    size_t got = f.count(args[1]);
    std::string message;
    // The message is built only on a mismatch and lists the whole record, one call per line, so
    // the script's author can see what was called instead.
    if (got != static_cast<size_t>(want)) {
        message = fmt::format("expected {} {} calls starting with \"{}\", got {}; recorded:", want, args[0],
                              args[1], got);
        for (auto& c : f.calls) message += "\n    " + c;
    }
    r.expectation(got == static_cast<size_t>(want), message);
    return std::nullopt;
}

std::optional<std::string> expectShown(ScriptRunner& r, const std::vector<std::string>& args) {
    AdServices* ads = AdServices::current();
    if (!ads) return "no advertising services are running";
    auto up = ads->placeholder();
    // Both sides are reduced to one text, "network kind" or "none", and compared as strings. A
    // rewarded video from Unity Ads, for example, becomes "unity rewarded_video".
    std::string got = up ? fmt::format("{} {}", settingsName(up->network), underscored(displayName(up->kind)))
                         : std::string("none");
    std::string want;
    if (args.size() == 1 && args[0] == "none") {
        want = "none";
    } else if (args.size() == 2) {
        if (!networkNamed(args[0])) return "unknown network '" + args[0] + "'";
        // The kind is not checked against a list, so a misspelled one fails the expectation
        // instead of returning an error. A kind written with a space matches too, as it is
        // underscored like the actual one.
        want = args[0] + " " + underscored(args[1]);
    } else {
        return "usage: expect adshown NETWORK KIND | expect adshown none";
    }
    r.expectation(got == want, "expected advertisement " + want + " on screen, got " + got);
    return std::nullopt;
}

std::optional<std::string> expectBanner(ScriptRunner& r, const std::vector<std::string>& args) {
    AdServices* ads = AdServices::current();
    if (!ads) return "no advertising services are running";
    std::string up;
    // Builds the text used in the failure messages, for example "unity Top, applovin TopCenter".
    // It doubles as the test for "none", since it stays empty only when there are no banners.
    for (const AdBanner& b : ads->banners())
        up +=
            fmt::format("{}{} {}", up.empty() ? "" : ", ", settingsName(b.network), displayName(b.position));
    if (args.size() == 1 && args[0] == "none") {
        r.expectation(up.empty(), "expected no banner, got " + up);
        return std::nullopt;
    }
    if (args.size() != 2) return "usage: expect banner NETWORK POSITION | expect banner none";
    auto network = networkNamed(args[0]);
    if (!network) return "unknown network '" + args[0] + "'";
    bool found = false;
    // One matching banner is enough; others may be up at the same time. The position must be
    // spelled as displayName() gives it, including capitals.
    for (const AdBanner& b : ads->banners())
        found = found || (b.network == *network && args[1] == displayName(b.position));
    r.expectation(found, "expected a " + args[0] + " banner at " + args[1] + ", got " +
                             (up.empty() ? std::string("none") : up));
    return std::nullopt;
}

// Registers the commands as a side effect of initialising this constant, whose value is not
// otherwise used. That can happen before an engine exists, so the handlers capture nothing and
// look up AdServices::current() each time they run.
[[maybe_unused]] const bool kCommands = [] {
    ScriptRunner::addCommand(
        "ads",
        "ads fake|desktop|forget | ads NETWORK KNOB VALUE  scripted advertising networks (knobs: ready, "
        "supported, validated, delay, show, outcome)",
        [](ScriptRunner&, const std::vector<std::string>& args, const std::string&) {
            return adsCommand(args);
        });
    ScriptRunner::addCommand("expect adcalls",
                             "expect adcalls NETWORK \"PREFIX\" N       a fake network recorded N such calls",
                             [](ScriptRunner& r, const std::vector<std::string>& args, const std::string&) {
                                 return expectCalls(r, args);
                             });
    ScriptRunner::addCommand("expect adshown",
                             "expect adshown NETWORK KIND | none      the full-screen advertisement up now",
                             [](ScriptRunner& r, const std::vector<std::string>& args, const std::string&) {
                                 return expectShown(r, args);
                             });
    ScriptRunner::addCommand("expect banner", "expect banner NETWORK POSITION | none    a banner up now",
                             [](ScriptRunner& r, const std::vector<std::string>& args, const std::string&) {
                                 return expectBanner(r, args);
                             });
    return true;
}();

}  // namespace

}  // namespace hp
