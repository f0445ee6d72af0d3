#pragma once
// Application services: what game code asks of the host (its folders, identity, network state, screen
// size, opening a web page, quitting). One AppServices per engine holds them; game code and scripts
// reach it through the static facades Application, SystemInfo, Screen and Debug, which read the
// instance installed with AppServices::setCurrent. With none installed, the facades answer with the
// AppConfig defaults and actions are ignored.
//
// Headless runs (tests, scripted acceptance runs, servers) never start another process: OpenURL only
// records and logs, so a script can check which page a button would open. Everything here is used from
// the main thread only.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace hp {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

/// How long the display may stay on without input: seconds (> 0) or one of these.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

struct AppConfig {
    bool headless = true;                          ///< true: never start other processes (no URL opener)
    std::string dataPath;                          ///< read-only game data folder
    std::string persistentDataPath;                ///< writable per-user folder (prefs, device id, saves)
    std::string identifier = "com.hallpass.game";  ///< package identifier
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    int screenWidth = 1280;   ///< pixels, until the window reports its size
    int screenHeight = 720;   ///< pixels
    bool debugBuild = false;  ///< what Debug::isDebugBuild() reports
    /// Program that opens URLs in desktop mode, looked up on PATH, given the URL as its only argument.
    std::string urlOpener = "xdg-open";
};

/// What AppServices::openURL did with a URL (every URL is recorded whatever the outcome).
enum class OpenUrlResult {
    Opened,    ///< handed to the opener process
    Recorded,  ///< headless: recorded only
    Refused,   ///< scheme or characters not allowed; logged
    Failed,    ///< the opener could not be started; logged
};

/// Why a URL may not be handed to the opener, or an empty string when it may. Allowed: schemes http,
/// https, mailto and market (any case) with something after the colon, no ASCII control characters,
/// no spaces and none of "<>\^`{|} (they must arrive percent-encoded). Bytes >= 0x80 are allowed.
std::string urlRefusal(std::string_view url);

class AppServices {
public:
    /// Takes the configuration; touches no file until the device id is first asked for.
    explicit AppServices(AppConfig config);
    /// Uninstalls itself when current. Opener processes still running are not waited for.
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    /// The configuration given at construction (unchanged by the setters below).
    const AppConfig& config() const { return config_; }
    /// True when no other process may be started.
    bool headless() const { return config_.headless; }

    /// Records url and logs "OpenURL <url>"; refuses it (with a warning) when urlRefusal() objects;
    /// otherwise, in desktop mode only, starts the opener with url as its single argument, without a
    /// shell and with stdin on /dev/null. Never blocks on the opener.
    OpenUrlResult openURL(const std::string& url);
    /// Every URL given to openURL, in order, including refused ones.
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    /// Forgets the recorded URLs (a script starting a new check).
    void clearOpenedUrls() { openedUrls_.clear(); }
    /// Blocks until every opener started so far has exited (tests, orderly shutdown); returns how many
    /// were collected.
    int waitForOpeners();

    /// Asks the main loop to stop after the current frame; stays set.
    void requestQuit() { quitRequested_ = true; }
    /// True once requestQuit() was called.
    bool quitRequested() const { return quitRequested_; }

    /// Whether the main loop keeps running while the window is unfocused (default false).
    bool runInBackground() const { return runInBackground_; }
    /// The window reads it when focus is lost.
    void setRunInBackground(bool value) { runInBackground_ = value; }

    /// Starts as AppConfig::reachability.
    NetworkReachability reachability() const { return reachability_; }
    /// Lets tests and scripts simulate going offline or onto a carrier network.
    void setReachability(NetworkReachability value) { reachability_ = value; }

    /// Pixels; starts as AppConfig::screenWidth/screenHeight (values below 1 become 1).
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    /// Called by the window when its drawable size changes (pixels); values below 1 become 1.
    void setScreenSize(int width, int height);

    /// Seconds, SleepTimeout::NeverSleep or SleepTimeout::SystemSetting (the default).
    int sleepTimeout() const { return sleepTimeout_; }
    /// Stores seconds > 0 or NeverSleep; any other value is stored as SystemSetting.
    void setSleepTimeout(int value);

    /// 32 lowercase hex digits identifying this installation. Read from persistentDataPath/device-id;
    /// generated from std::random_device and written there (atomically) on first use. When the folder
    /// is unset or unwritable, logs a warning and keeps the id in memory for this instance. A file that
    /// does not hold a valid id is replaced.
    const std::string& deviceUniqueIdentifier();

    /// The instance the facades read, or nullptr.
    static AppServices* current();
    /// Installs the instance the facades read (not owned; it must outlive its use); nullptr clears.
    static void setCurrent(AppServices* services);

private:
    void reapFinishedOpeners();

    AppConfig config_;
    std::vector<std::string> openedUrls_;
    std::vector<pid_t> openers_;
    std::string deviceId_;
    NetworkReachability reachability_;
    int screenWidth_;
    int screenHeight_;
    int sleepTimeout_ = SleepTimeout::SystemSetting;
    bool quitRequested_ = false;
    bool runInBackground_ = false;
};

class Application {
public:
    /// See AppServices::openURL. With no services: logs a warning and opens nothing.
    static void OpenURL(const std::string& url);
    /// Asks the main loop to stop; ignored (with a warning) when no services are installed.
    static void Quit();
    /// True once Quit() was called; the main loop reads it after each frame.
    static bool quitRequested();
    /// Package identifier ("com.hallpass.game" unless configured).
    static std::string identifier();
    /// Writable per-user folder; empty when not configured.
    static std::string persistentDataPath();
    /// Read-only game data folder; empty when not configured.
    static std::string dataPath();
    /// Configured (or simulated) network state; LAN with no services.
    static NetworkReachability internetReachability();
    /// This engine has no editor: always false.
    static bool isEditor() { return false; }
    /// Whether the game keeps running while its window is unfocused (default false).
    static bool runInBackground();
    /// Ignored with no services.
    static void setRunInBackground(bool value);
    /// Operating system the build targets: "Linux", "Windows", "macOS" or "Unknown".
    static std::string platformName();
};

class SystemInfo {
public:
    /// See AppServices::deviceUniqueIdentifier; empty when no services are installed.
    static std::string deviceUniqueIdentifier();
};

class Screen {
public:
    /// Drawable width in pixels; 1280 with no services installed.
    static int width();
    /// Drawable height in pixels; 720 with no services installed.
    static int height();
    /// See AppServices::setScreenSize; ignored with no services.
    static void setSize(int width, int height);
    /// See AppServices::sleepTimeout; SystemSetting with no services.
    static int sleepTimeout();
    /// See AppServices::setSleepTimeout; ignored with no services.
    static void setSleepTimeout(int value);
};

class Debug {
public:
    /// The configured debug-build flag; false with no services.
    static bool isDebugBuild();
};

}  // namespace hp
