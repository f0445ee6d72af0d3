/*
 * Downloads a JSON list of apps, caches it, and fills an on-screen card with one entry from it.
 * Start leads to download, which passes the text through pendingJson_ to updateMoreAppsPage; that
 * parses and stores it, sets _currentDesc and runs updateUI. updateUI picks an index, waits for
 * downloadImage to cache that icon, then hands title, sprite and tap action to the scroll
 * controller. A tap opens the store link and runs updateUI again, so the card moves on. Picks are
 * shared between cards through the lists of BundleIdList, and file paths and writes go through
 * Utilswl.
 */
#include "monetisation/MoreApps.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "monetisation/AddIds.h"
#include "monetisation/Promotion.h"
#include "platform/app/Application.h"
#include "platform/app/Device.h"
#include "platform/app/Log.h"
#include "platform/core/GameObject.h"
#include "platform/core/JsonText.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/image/Texture2D.h"
#include "platform/net/Http.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/settings/Settings.h"
#include "platform/time/Random.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"

namespace fs = std::filesystem;

namespace {

// The timeout is set on each request separately. The descriptor and the icon are fetched one after
// the other, so a card may wait about 20 seconds for its first entry.
constexpr double kTimeoutSeconds = 10.0;
constexpr size_t kDescriptorBytes = 256u * 1024u;
constexpr size_t kIconBytes = 1u << 20;
// An icon is shown a few dozen pixels square: anything above 512 x 512 is refused before decoding.
constexpr size_t kIconPixels = 512u * 512u;

// Removes every cached icon file (MoreAppIcon_<n>.png, whatever n): a new descriptor may list fewer
// apps than the one it replaces, and the icons past its end would otherwise stay for good.
void removeCachedIcons() {
    // Two error codes are kept apart on purpose: ec ends the loop when the folder cannot be read,
    // while rm takes the result of one removal, so a file that cannot be deleted does not stop the
    // sweep.
    std::error_code ec;
    fs::path folder = hp::Application::persistentDataPath();
    if (folder.empty()) return;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The prefix has 12 characters and ".png" has 4, so a name of 16 or fewer has no index in
        // it. "MoreAppIcon_12.png" has 18, which leaves the 2 characters "12" for the digit test;
        // "MoreAppIcon_old.png" fails that test and stays.
        std::string name = it->path().filename().string();
        if (name.rfind("MoreAppIcon_", 0) != 0 || name.size() <= 16 || name.substr(name.size() - 4) != ".png")
            continue;
        std::string digits = name.substr(12, name.size() - 16);
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code rm;
        fs::remove(it->path(), rm);
    }
}

// An icon address without a scheme is taken relative to the descriptor's address, as a browser would:
// "/icons/a.png" from the descriptor's origin, "a.png" from its folder.
std::string resolveAgainst(const std::string& base, const std::string& ref) {
    if (ref.find("://") != std::string::npos || base.empty()) return ref;
    size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) return ref;
    // The search starts 3 characters after the scheme's end to step over "://", so the slash found
    // is not one of the scheme's own.
    size_t pathStart = base.find('/', schemeEnd + 3);
    if (!ref.empty() && ref[0] == '/')
        return (pathStart == std::string::npos ? base : base.substr(0, pathStart)) + ref;
    // The query and fragment are cut off first, because a slash inside them would otherwise be
    // taken for the end of the folder.
    std::string folder = base.substr(0, base.find_first_of("?#"));
    size_t lastSlash = folder.rfind('/');
    // With no slash after the host, the last one in the folder text belongs to "://", and cutting
    // there would lose the host. The reference is then joined to the host with a slash of its own.
    if (pathStart == std::string::npos || lastSlash < pathStart) return folder + "/" + ref;
    return folder.substr(0, lastSlash + 1) + ref;
}

bool contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The lists of the holder, or empty ones when there is no holder in this run.
std::vector<std::string>& offered() {
    // Callers append to the returned reference. With a holder that changes the shared list;
    // without one the fallback is emptied on every call, so an id added to it is forgotten and no
    // app counts as offered.
    static std::vector<std::string> none;
    if (BundleIdList::instance) return BundleIdList::instance->urls;
    none.clear();
    return none;
}
std::vector<std::string>& onDisplay() {
    static std::vector<std::string> none;
    if (BundleIdList::instance) return BundleIdList::instance->onlyOnDisplay;
    none.clear();
    return none;
}

}  // namespace

hp::Ref<MoreAppsHandler> MoreAppsHandler::instance;
// Static, so the mark is shared by the cards of a run and outlasts any one of them.
bool MoreAppsHandler::_updatesChecked = false;

// The latest card to wake takes over `instance`. The address has to be settled here because the
// download begun in Start reads it, both for the request and for resolving icon addresses.
void MoreAppsHandler::Awake() {
    instance = this;
    if (configFileUrl.empty()) configFileUrl = hp::Settings::Get("more_apps.config_url", "");
}

void MoreAppsHandler::Start() {
    checkForUpdates();
    info("MoreAppsPage: data path: " + Utilswl::GetSettingsFilePath());
}

void MoreAppsHandler::info(const std::string& line) const {
    if (logOn) hp::log::Info("{}", line);
}

// The mark is set before the request begins, so an updateUI that runs while the download is still
// going does not start another.
void MoreAppsHandler::checkForUpdates() {
    _updatesChecked = true;
    StartSequence(download());
}

hp::Sequence MoreAppsHandler::download() {
    hp::HttpOptions options;
    options.timeoutSeconds = kTimeoutSeconds;
    options.maxBodyBytes = kDescriptorBytes;
    // The wait's predicate holds a plain pointer: GCC 12 destroyed a handle copied into a lambda inside
    // a coroutine twice.
    auto request = std::make_unique<hp::HttpHandle>(hp::Http::Get(configFileUrl, {}, options));
    // The handle is owned by `request` in the coroutine's frame, so both this pointer and the
    // response reference below stay valid until the coroutine ends.
    const hp::HttpHandle* h = request.get();
    co_await hp::Until([h] { return h->isDone(); });
    const hp::HttpResponse& r = h->response();
    if (!r.ok) {
        hp::log::Error("MoreAppsPage: WWW error: {}", r.error);
        showCardState(configFileUrl.empty() ? kNoApps : kUnreachable);
        co_return;
    }
    info("MoreAppsPage: Descriptor downloaded");
    pendingJson_ = r.body;
    co_await updateMoreAppsPage();
}

hp::Sequence MoreAppsHandler::updateMoreAppsPage() {
    // The text arrives through a member: a coroutine does not take it as a by-value parameter (GCC 12
    // destroyed such a copy early).
    const std::string json = std::move(pendingJson_);
    // A moved-from string has unspecified content, so it is cleared to make sure no old text is
    // left behind.
    pendingJson_.clear();
    std::optional<MoreAppsDescriptor> desc = parseResponse(json);
    if (!desc) {
        hp::log::Error("MoreAppsPage: Error parsing downloaded descriptor file");
        co_return;
    }
    // In both branches the file is written before _currentDesc is replaced. If the write fails the
    // sequence stops there, and the descriptor in use stays the earlier one, if there was one.
    if (!Utilswl::ConfigFileExists()) {
        info("MoreAppsPage: First time file load");
        if (!Utilswl::WriteAtomically(Utilswl::GetSettingsFilePath(), json)) co_return;
        _currentDesc = std::move(desc);
        co_await updateUI(false);
        isAlreadyUpdated = true;
    } else if (desc->Version >= 1) {
        // Icons are named by list position, so number 3 of the old list may be another app in the
        // new one. Clearing them first keeps updateUI from showing an old picture under a new
        // title when the icon download fails.
        removeCachedIcons();
        if (!Utilswl::WriteAtomically(Utilswl::GetSettingsFilePath(), json)) co_return;
        _currentDesc = std::move(desc);
        co_await updateUI(true);
    } else {
        // Reached when a cached file exists and Version is below 1, which includes a descriptor
        // without a Version, since that reads as 0. The file, _currentDesc and the card are left
        // as they were.
        info("MoreAppsPage: Downloaded version is not new.");
    }
}

std::optional<MoreAppsHandler::MoreAppsDescriptor> MoreAppsHandler::parseResponse(const std::string& json) {
    nlohmann::json j = hp::parseJsonText(json);
    // A descriptor is one object; its app list, when present, an array of objects with text fields.
    auto text = [](const nlohmann::json& o, const char* key) -> std::optional<std::string> {
        // A missing or null field becomes an empty text, while a value of another type, such as a
        // number, gives no value and makes the caller refuse the whole descriptor.
        auto it = o.find(key);
        if (it == o.end() || it->is_null()) return std::string();
        if (!it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    bool ok = j.is_object();
    MoreAppsDescriptor d;
    if (ok) {
        auto v = j.find(KEY_VERSION);
        if (v != j.end() && v->is_number_integer()) {
            // Read as 64 bits and clamped, so 5000000000 becomes 2147483647 instead of wrapping to
            // an unrelated number. A Version that is not an integer, such as "2" or 2.5, leaves
            // the default 0.
            long long n = v->get<long long>();
            d.Version = n > INT32_MAX ? INT32_MAX : (n < INT32_MIN ? INT32_MIN : static_cast<int>(n));
        }
        // A descriptor without an app list is not one (an error page that happens to be JSON).
        auto list = j.find(std::string(KEY_APPLIST) + KEY_ANDROID);
        if (list == j.end() || !list->is_array()) ok = false;
        if (ok && list != j.end()) {
            for (const auto& e : *list) {
                // One malformed entry rejects the whole descriptor rather than being skipped, so a
                // list is taken complete or not at all.
                if (!e.is_object()) {
                    ok = false;
                    break;
                }
                auto title = text(e, "AppTitle"), icon = text(e, "IconUrl"), id = text(e, "Id");
                if (!title || !icon || !id) {
                    ok = false;
                    break;
                }
                d.Items.push_back(AppItem{*title, *icon, *id});
            }
        }
    }
    if (!ok) {
        hp::log::Error("MoreAppsPage: Json parse error");
        return std::nullopt;
    }
    // The count comes from the entries read, not from the text, so an index from 0 to AppsCount -
    // 1 is valid in Items. updateUI and downloadImage index by that rule.
    d.AppsCount = static_cast<int>(d.Items.size());
    return d;
}

void MoreAppsHandler::startUpdateUI(bool forceReplace) {
    StartSequence(updateUI(forceReplace));
}

void MoreAppsHandler::showCardState(const std::string& text) {
    // Depth-first search: a child's own name is tested, then its descendants, before the next
    // sibling. The lambda receives itself as `self` because it cannot call itself by name.
    auto find = [](auto&& self, hp::Transform& t) -> hp::GameObject* {
        for (size_t i = 0; i < t.childCount(); ++i) {
            hp::GameObject& c = t.GetChild(i)->gameObject();
            if (c.name() == "Loading") return &c;
            if (hp::GameObject* below = self(self, c.transform())) return below;
        }
        return nullptr;
    };
    hp::GameObject* label = find(find, transform());
    if (!label) return;
    // updateUI hides the label once an entry is up, so it has to be switched on again before a
    // later state can be seen.
    label->SetActive(true);
    if (auto* t = label->GetComponentInChildren<hp::Text>(true)) t->text = text;
}

MoreAppsScrollController* MoreAppsHandler::list() const {
    // A list below this object is preferred, inactive ones included; otherwise one found elsewhere
    // in the scene serves. The result may be null, which callers test.
    if (auto* c = gameObject().GetComponentInChildren<MoreAppsScrollController>(true)) return c;
    return hp::FindObjectOfType<MoreAppsScrollController>();
}

hp::Sequence MoreAppsHandler::updateUI(bool forceReplace) {
    // startUpdateUI can be called from outside before a descriptor has arrived, so the missing
    // case ends here.
    if (!_currentDesc) {
        hp::log::Error("MoreAppsPage: desciptor is NULL");
        co_return;
    }
    // The descriptor may be replaced while the icon downloads: work on this copy.
    const MoreAppsDescriptor desc = *_currentDesc;
    const int count = desc.AppsCount;
    // The empty list is handled apart because the picking below takes remainders by count and
    // reads Items at k, neither of which works with 0 entries.
    if (count == 0) {
        if (auto* l = list()) l->ClearList();
        showCardState(kNoApps);
    } else {
        int k = hp::Random::range(0, count);
        auto id = [&](int i) -> const std::string& { return desc.Items[static_cast<size_t>(i)].Id; };
        hp::log::Info("count {}", count);
        hp::log::Info("up =>{} {}", k, id(k));
        // The step grows by one each time: with 4 apps, starting at 1, the candidates are 1, 2, 0
        // and 3. The loop ends after count + 1 moves at the latest, and the position reached then
        // stands untested, so there is a pick even when every app is taken.
        for (int i = 1; i - 1 <= count; ++i) {
            if (!contains(offered(), id(k)) && !isAppInstalled(id(k))) break;
            k = (k + i) % count;
            hp::log::Info("b1 =>{} {}", k, id(k));
        }
        // Starts from the first pass's position and moves the same way, but tests the display list
        // and installation, not the offered list.
        for (int i = 1; i - 1 <= count; ++i) {
            if (!contains(onDisplay(), id(k)) && !isAppInstalled(id(k))) break;
            k = (k + i) % count;
            hp::log::Info("b2 =>{}", k);
        }
        const std::string chosen = id(k);
        // Recorded before the wait for the icon, so that another card refreshing in the meantime
        // already sees this app as taken.
        offered().push_back(chosen);
        onDisplay().push_back(chosen);
        hp::log::Info("Finalized {} {}", k, chosen);

        auto cd = std::make_shared<CoroutineWithData>();
        cd->target = "downloadImage " + std::to_string(k);
        // The record must be in the member before the sequence starts, because downloadImage takes
        // it from there. Both sides share ownership, so the result can still be read here after
        // the download has ended.
        iconDownload_ = cd;
        cd->coroutine = StartSequence(downloadImage(k));
        co_await cd->coroutine;
        // A failed download does not stop the entry. GetSprite then finds an icon cached earlier
        // or gives an empty sprite, for which AddItem sets the plain tint.
        if (!cd->result) hp::log::Error("MoreAppsPage: Failded to load image");
        if (auto* l = list()) {
            l->ClearList();
            l->AddItem(ItemContainer{Utilswl::GetSprite(k), desc.Items[static_cast<size_t>(k)].AppTitle,
                                     getBtnAction(chosen)});
        }
        if (hp::GameObject* loading = hp::GameObject::Find("Loading")) loading->SetActive(false);
    }
    // The one place where forceReplace matters: a refresh with false also starts the descriptor
    // download if none has been started in this run.
    if (!forceReplace && !_updatesChecked) checkForUpdates();
}

hp::Sequence MoreAppsHandler::downloadImage(int i) {
    // Moving the record out empties the member for the next download. A call without a record gets
    // one of its own, so the code below can write to it without a test.
    std::shared_ptr<CoroutineWithData> out = std::move(iconDownload_);
    if (!out) out = std::make_shared<CoroutineWithData>();
    // Set first, so that each early return below reports failure.
    out->result = false;
    // The index is checked against the descriptor in use now, which may not be the copy updateUI
    // picked from.
    if (!_currentDesc || i < 0 || i >= _currentDesc->AppsCount) co_return;
    hp::HttpOptions options;
    options.timeoutSeconds = kTimeoutSeconds;
    options.maxBodyBytes = kIconBytes;
    std::string url = resolveAgainst(configFileUrl, _currentDesc->Items[static_cast<size_t>(i)].IconUrl);
    auto request = std::make_unique<hp::HttpHandle>(hp::Http::Get(url, {}, options));
    const hp::HttpHandle* h = request.get();
    co_await hp::Until([h] { return h->isDone(); });
    const hp::HttpResponse& r = h->response();
    if (!r.ok) {
        hp::log::Error("MoreAppsPage: WWW error: {}", r.error);
        co_return;
    }
    // Only a picture goes into the cache.
    hp::Texture2D probe;
    probe.name = "MoreAppIcon_" + std::to_string(i);
    auto bytes = reinterpret_cast<const uint8_t*>(r.body.data());
    if (!probe.LoadImage(std::span<const uint8_t>(bytes, r.body.size()), kIconPixels)) co_return;
    // Success means the picture decoded within the pixel limit and the file was also written.
    out->result = Utilswl::WriteAtomically(Utilswl::GetImagePath(i), r.body);
}

bool MoreAppsHandler::isAppInstalled(const std::string& bundleID) {
    hp::log::Info(" ********LaunchOtherApp {}", bundleID);
    return hp::PackageManager::IsInstalled(bundleID);
}

std::function<void()> MoreAppsHandler::getBtnAction(const std::string& id) {
    // The action is kept by a button and may run after this handler is gone, so it holds a Ref,
    // tested on each tap, and its own copy of the id.
    hp::Ref<MoreAppsHandler> self(this);
    return [self, id] {
        if (!self) return;
        self->link = AddIds::StoreLinkForBuild(id);
        hp::Application::OpenURL(self->link);
        // A time scale below 1 is raised to 1 while the refresh is started and set to 0.01
        // afterwards, whatever the slowed value was; timeCheck links the two steps. A scale of 1
        // or more is left alone.
        if (!self->timeCheck && hp::Time::timeScale() < 1.0f) {
            hp::Time::setTimeScale(1.0f);
            self->timeCheck = true;
        }
        // The app leaves the display list but stays in the offered one, so the refresh started
        // next looks for a different app.
        std::erase(onDisplay(), id);
        self->StartSequence(self->updateUI(false));
        if (self->timeCheck) {
            hp::Time::setTimeScale(0.01f);
            self->timeCheck = false;
        }
    };
}

void MoreAppsHandler::loadConfig() {
    std::ifstream in(Utilswl::GetSettingsFilePath(), std::ios::binary);
    if (!in) {
        hp::log::Error("MoreAppsPage: no cached descriptor at {}", Utilswl::GetSettingsFilePath());
        return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // A file that does not parse leaves the current descriptor in place.
    if (auto d = parseResponse(ss.str())) _currentDesc = std::move(d);
}

void MoreAppsHandler::loadStaticItems() {
    auto* loader = GetComponent<ItemLoader>();
    if (!loader) return;
    // Entries are added to what the list already shows, since nothing is cleared here, and they
    // come from AndroidApps alone. Their tap action is the same as for downloaded apps, so a tap
    // replaces them with a picked entry.
    if (auto* l = list())
        for (const auto& e : loader->AndroidApps)
            l->AddItem(ItemContainer{e.AppIcon, e.AppName, getBtnAction(e.AppId)});
    hp::Destroy(loader, 0.1f);
}

// ---- list ----

void MoreAppsScrollController::AddItem(const MoreAppsHandler::ItemContainer& c) {
    if (!_itemPrefab || !_fitter) {
        hp::log::Error("MoreAppsScrollController: no entry template or list content");
        return;
    }
    hp::GameObject& entry = hp::Instantiate(_itemPrefab->gameObject(), &_fitter->transform(), false);
    entry.setName("Entry" + std::to_string(_itemCount));
    // A copy of an inactive template would be inactive too, so the entry is switched on
    // explicitly.
    entry.SetActive(true);
    entry.transform().setLocalScale({1.0f, 1.0f, 1.0f});
    if (auto* view = entry.GetComponent<ItemView>()) {
        if (view->btn && c.btnAction) view->btn->onClick.AddListener(c.btnAction);
        if (view->appName) view->appName->text = c.appName;
        if (view->icon) {
            view->icon->sprite = c.sprite;
            if (c.sprite.empty()) view->icon->color = MoreAppsHandler::kNoIconTint;
        }
    }
    ++_itemCount;
}

void MoreAppsScrollController::ClearList() {
    if (_fitter) {
        hp::Transform& content = _fitter->transform();
        // The loop goes by index and so depends on Destroy not taking the child out of the list at
        // once.
        for (size_t i = 0; i < content.childCount(); ++i) hp::Destroy(&content.GetChild(i)->gameObject());
    }
    _itemCount = 0;
}

// ---- files ----

std::string Utilswl::GetSettingsFilePath() {
    return (fs::path(hp::Application::persistentDataPath()) / "Brindle_MoreApps.json").string();
}

bool Utilswl::ConfigFileExists() {
    // The error-code form does not throw: a folder that cannot be read counts as no file, and
    // updateMoreAppsPage then takes its first-time branch.
    std::error_code ec;
    return fs::is_regular_file(GetSettingsFilePath(), ec);
}

std::string Utilswl::GetImagePath(int i) {
    // removeCachedIcons matches this name by prefix, digits and ending, with fixed lengths, so the
    // two must change together.
    return (fs::path(hp::Application::persistentDataPath()) / ("MoreAppIcon_" + std::to_string(i) + ".png"))
        .string();
}

std::shared_ptr<hp::Texture2D> Utilswl::LoadPNG(const std::string& path) {
    return hp::Texture2D::FromFile(path, kIconPixels);
}

hp::Sprite Utilswl::GetSprite(int i) {
    // The same pixel limit as at download applies on reading, so a larger file placed in the
    // folder is not accepted either.
    return hp::SpriteFromFile(GetImagePath(i), kIconPixels);
}

bool Utilswl::WriteAtomically(const std::string& path, const std::string& bytes) {
    // With an empty folder the path would be relative and the file would land in the working
    // directory, so nothing is written.
    if (hp::Application::persistentDataPath().empty()) {
        hp::log::Error("MoreAppsPage: no persistent data folder; {} not written", path);
        return false;
    }
    // The temporary file sits beside its target, so the rename stays within one folder and file
    // system.
    std::string tmp = path + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing brings out write errors, such as a full disk, before the test below. A file
        // that could not be opened fails the same test, and the block's end closes the stream
        // before the rename.
        out.flush();
        if (!out) {
            hp::log::Error("MoreAppsPage: cannot write {}", tmp);
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        // The message is logged before ec is passed on, since the removal below overwrites it.
        hp::log::Error("MoreAppsPage: cannot replace {}: {}", path, ec.message());
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// ---- reflection ----

HP_REFLECT_NAMED(MoreAppsHandler::AppItem, "MoreAppsHandler.AppItem")
    .field("AppTitle", &MoreAppsHandler::AppItem::AppTitle)
    .field("IconUrl", &MoreAppsHandler::AppItem::IconUrl)
    .field("Id", &MoreAppsHandler::AppItem::Id);
HP_REFLECT_NAMED(MoreAppsHandler::MoreAppsDescriptor, "MoreAppsHandler.MoreAppsDescriptor")
    .field("AppsCount", &MoreAppsHandler::MoreAppsDescriptor::AppsCount)
    .field("Version", &MoreAppsHandler::MoreAppsDescriptor::Version)
    .field("Items", &MoreAppsHandler::MoreAppsDescriptor::Items);

// "updateUI" is bound to startUpdateUI because the sequence itself has to be handed to
// StartSequence to run.
HP_REFLECT(MoreAppsHandler)
    .field("btnclick", &MoreAppsHandler::btnclick)
    .staticField("instance", &MoreAppsHandler::instance)
    .field("link", &MoreAppsHandler::link)
    .field("timeCheck", &MoreAppsHandler::timeCheck)
    .field("logOn", &MoreAppsHandler::logOn)
    .field("configFileUrl", &MoreAppsHandler::configFileUrl)
    .property("_currentDesc",
              [](MoreAppsHandler& h) -> MoreAppsHandler::MoreAppsDescriptor& {
                  // Gives readers an empty descriptor when there is none. It is reset on each
                  // read, so changes made through the returned reference do not carry over to the
                  // next.
                  static MoreAppsHandler::MoreAppsDescriptor none;
                  none = {};
                  return h._currentDesc ? *h._currentDesc : none;
              })
    .property("hasDescriptor", [](MoreAppsHandler& h) { return h._currentDesc.has_value(); })
    .staticField("_updatesChecked", &MoreAppsHandler::_updatesChecked)
    .field("isAlreadyUpdated", &MoreAppsHandler::isAlreadyUpdated)
    .op("checkForUpdates", &MoreAppsHandler::checkForUpdates)
    .op("updateUI", &MoreAppsHandler::startUpdateUI)
    .op("isAppInstalled", &MoreAppsHandler::isAppInstalled)
    .op("loadConfig", &MoreAppsHandler::loadConfig)
    .op("loadStaticItems", &MoreAppsHandler::loadStaticItems);

HP_REFLECT(MoreAppsScrollController)
    .field("_itemPrefab", &MoreAppsScrollController::_itemPrefab)
    .field("_fitter", &MoreAppsScrollController::_fitter)
    .property("_itemCount", [](MoreAppsScrollController& c) { return c._itemCount; })
    .op("ClearList", &MoreAppsScrollController::ClearList);

HP_REFLECT(ItemView)
    .field("icon", &ItemView::icon)
    .field("appName", &ItemView::appName)
    .field("btn", &ItemView::btn);

HP_REFLECT_NAMED(ItemLoader::ItemElement, "ItemLoader.ItemElement")
    .field("AppIcon", &ItemLoader::ItemElement::AppIcon)
    .field("AppName", &ItemLoader::ItemElement::AppName)
    .field("AppId", &ItemLoader::ItemElement::AppId);
HP_REFLECT(ItemLoader).field("AndroidApps", &ItemLoader::AndroidApps).field("IosApps", &ItemLoader::IosApps);
