#pragma once
// The more-apps card: one of the maker's other apps at a time, with its icon and title; a tap opens its
// store page. The list is a JSON descriptor downloaded when the card starts from `configFileUrl` (the
// setting `more_apps.config_url` when the scene leaves it empty):
//
//     {"Version": 2, "AppsList-Android": [{"AppTitle": "...", "IconUrl": "https://...png", "Id": "com.x"}]}
//
// An IconUrl without a scheme is resolved against the descriptor's address (like a link in a web page).
// Descriptor and icons are cached in the persistent data folder as "Brindle_MoreApps.json" and
// "MoreAppIcon_<i>.png". Downloads are capped (descriptor 256 KiB, icon 1 MiB, 10 s each); files are
// written whole to a temporary file and renamed over the old one, so a failed write never leaves a
// half-written cache. File names come from list indices only, never from descriptor text. An id is
// percent-encoded where it enters a store link, so it cannot add parameters to it.
//
// The card picks an app at random and skips, in two passes, apps already offered in this run
// (BundleIdList.urls), apps on display elsewhere (BundleIdList.onlyOnDisplay) and installed apps.
//
// Until an entry is up the card's "Loading" label shows the state: "Loading...", then kNoApps when
// there is no address or the list is empty, or kUnreachable when the download fails. An entry whose
// icon could not be had is a plain tile (kNoIconTint) under its title.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"
#include "platform/ui/UiTypes.h"

namespace hp {
class Button;
class ContentSizeFitter;
class Image;
class Text;
class Texture2D;
}  // namespace hp

class MoreAppsScrollController;

class MoreAppsHandler : public hp::Behaviour {
public:
    struct AppItem {
        std::string AppTitle;
        std::string IconUrl;
        std::string Id;  ///< package identifier, the store link's argument
    };
    struct MoreAppsDescriptor {
        int AppsCount = 0;
        int Version = 0;
        std::vector<AppItem> Items;
    };
    struct ItemContainer {
        hp::Sprite sprite;
        std::string appName;
        std::function<void()> btnAction;
    };
    /// A running sequence and the last value it produced (the icon download's success).
    struct CoroutineWithData {
        hp::SequenceHandle coroutine;
        bool result = false;
        std::string target;  ///< what runs ("downloadImage <i>")
    };

    static constexpr const char* KEY_VERSION = "Version";
    static constexpr const char* KEY_APPLIST = "AppsList";
    static constexpr const char* KEY_IOS = "-iOS";
    static constexpr const char* KEY_ANDROID = "-Android";
    static constexpr const char* kNoApps = "No apps to show right now.";
    static constexpr const char* kUnreachable = "Can't reach the app list. Check your connection.";
    static constexpr hp::Color kNoIconTint{0.22f, 0.27f, 0.38f, 1.0f};

    hp::AudioClip btnclick;  ///< click sound (not used)
    static hp::Ref<MoreAppsHandler> instance;
    std::string link;        ///< the store link opened last
    bool timeCheck = false;  ///< set while a tap has lifted a paused time scale
    bool logOn = false;      ///< writes the information lines of the happy path
    std::string configFileUrl;
    std::optional<MoreAppsDescriptor> _currentDesc;  ///< the descriptor in use
    static bool _updatesChecked;                     ///< a download was started in this run
    bool isAlreadyUpdated = false;                   ///< the first-time load has finished

    /// Starts the download of the descriptor (at most once per run through start and refresh).
    void checkForUpdates();
    /// The card refresh: picks an app, downloads its icon and shows one entry.
    hp::Sequence updateUI(bool forceReplace = false);
    /// Starts updateUI(forceReplace) on this component (the form buttons and scripts call).
    void startUpdateUI(bool forceReplace);
    /// The tap action for the app `id`.
    std::function<void()> getBtnAction(const std::string& id);
    /// Whether the package manager reports the app as installed.
    bool isAppInstalled(const std::string& bundleID);
    /// Reads the cached descriptor into _currentDesc (nothing calls it).
    void loadConfig();
    /// Fills the list from an ItemLoader on this object, then removes the ItemLoader 0.1 s later.
    void loadStaticItems();

    /// The descriptor in `json`, or none with the error line "MoreAppsPage: Json parse error".
    static std::optional<MoreAppsDescriptor> parseResponse(const std::string& json);

    void Awake() override;
    void Start() override;

private:
    hp::Sequence download();
    hp::Sequence updateMoreAppsPage();                 // parses pendingJson_
    hp::Sequence downloadImage(int i);                 // reports into iconDownload_
    std::string pendingJson_;                          // the downloaded descriptor text
    std::shared_ptr<CoroutineWithData> iconDownload_;  // the record of the next icon download
    void info(const std::string& line) const;
    MoreAppsScrollController* list() const;
    /// Puts `text` on the card's "Loading" label (a descendant of this object) and shows it, so a card
    /// that has nothing to offer says so instead of loading for ever.
    void showCardState(const std::string& text);
};

/// The card's list: entries copied from `_itemPrefab` under the content of `_fitter`.
class MoreAppsScrollController : public hp::Behaviour {
public:
    hp::Ref<hp::Image> _itemPrefab;          ///< template of one entry (an ItemView on its object)
    hp::Ref<hp::ContentSizeFitter> _fitter;  ///< its object is the list content
    int _itemCount = 0;

    /// Copies the template under the content with c's title, icon and tap action; the copy is named
    /// "Entry<n>", n counting from 0 since the list was last cleared.
    void AddItem(const MoreAppsHandler::ItemContainer& c);
    /// Destroys every entry.
    void ClearList();
    int ItemCount() const { return _itemCount; }
};

/// One entry of the list.
class ItemView : public hp::Behaviour {
public:
    hp::Ref<hp::Image> icon;
    hp::Ref<hp::Text> appName;
    hp::Ref<hp::Button> btn;
};

/// Entries authored in the scene instead of downloaded.
class ItemLoader : public hp::Behaviour {
public:
    struct ItemElement {
        hp::Sprite AppIcon;
        std::string AppName;
        std::string AppId;
    };
    std::vector<ItemElement> AndroidApps;
    std::vector<ItemElement> IosApps;
};

/// The card's files in the persistent data folder.
class Utilswl {
public:
    /// <folder>/Brindle_MoreApps.json
    static std::string GetSettingsFilePath();
    static bool ConfigFileExists();
    /// <folder>/MoreAppIcon_<i>.png
    static std::string GetImagePath(int i);
    /// The picture in the file, or none when it is missing or does not decode (logged).
    static std::shared_ptr<hp::Texture2D> LoadPNG(const std::string& path);
    /// The icon of index i as a sprite over the whole picture, pivot at the centre; empty when missing.
    static hp::Sprite GetSprite(int i);
    /// Writes `bytes` to `path` through a temporary file renamed over it; false (logged) on failure,
    /// leaving any old file as it was.
    static bool WriteAtomically(const std::string& path, const std::string& bytes);
};
