/*
 * Fills two static state tables, one for citizens and one for professions, and offers the same
 * operations on each. A state is an Estado that owns its transitions; a transition holds a
 * destination id, a shared read-only list of sensor codes and a weight. Deleting, listing, finding
 * and normalising take the list as a parameter, so both templates run one implementation on
 * separate data. States must be created before their transitions, because an unknown origin is
 * silently ignored, and weights are settled last. The tables are static, so the object that init
 * is called on holds no data of its own.
 */
#include "population/agents/MarkovTemplate.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "platform/app/Log.h"
#include "platform/core/Reflect.h"

using namespace hp;
using S = MarkovTemplate::Sensor;

namespace {
// Allocates a new list per call. The list is const behind a shared pointer, so copying an Estado
// copies only the pointer and the copies go on reading the same list.
MarkovTemplate::Condicao cond(std::initializer_list<S> codes) {
    return std::make_shared<const std::vector<S>>(codes);
}

const char* sensorName(S s) {
    switch (s) {
        case S::ht:
            return "ht";
        case S::hu:
            return "hu";
        case S::longe:
            return "longe";
        case S::perto:
            return "perto";
        case S::conhecido:
            return "conhecido";
        case S::desconhecido:
            return "desconhecido";
        case S::interact:
            return "interact";
        case S::n_interact:
            return "n_interact";
        case S::emergency:
            return "emergency";
    }
    // Reached only for a value outside the listed codes; getCondicaoAsString then shows it as a
    // bare comma.
    return "";
}

void deleteFrom(std::vector<Estado>& list, int id) {
    // The state to remove is looked up before anything is renumbered.
    int victim = -1;
    for (size_t k = 0; k < list.size(); ++k)
        if (list[k].id == id) {
            victim = static_cast<int>(k);
            break;
        }
    for (Estado& s : list) {
        std::vector<size_t> into;
        for (size_t k = 0; k < s.transicoes.size(); ++k) {
            Estado::Transicao& t = s.transicoes[k];
            // The match is tested before the shift. When 3 is deleted, a transition to 3 is noted
            // for erasure, while one to 4 becomes 3 and must stay.
            if (t.destino == id) into.push_back(k);
            if (t.destino > id) t.destino -= 1;
        }
        // Erases from the back so that the positions still waiting in `into` stay valid: with 1
        // and 4 noted, 4 goes first and 1 has not moved.
        for (auto it = into.rbegin(); it != into.rend(); ++it) {
            log::Info(std::to_string(*it));
            s.transicoes.erase(s.transicoes.begin() + static_cast<std::ptrdiff_t>(*it));
        }
        if (s.id > id) s.id -= 1;
    }
    // Done after the loop because the loop walks this same list. Pointers obtained earlier from
    // getState must not be used after this erase.
    if (victim >= 0) list.erase(list.begin() + victim);
}

void listing(const std::vector<Estado>& list) {
    for (const Estado& s : list) {
        log::Info("Estado {} {}", s.id, s.titulo);
        for (const Estado::Transicao& t : s.transicoes)
            log::Info("    -> {} [{}] p={} n={}", t.destino, t.getCondicaoAsString(), t.probabilidade,
                      t.numTimesPerfomed);
    }
}
}  // namespace

// ---- Estado ----

std::string Estado::Transicao::getCondicaoAsString() const {
    // The codes ht and longe give "ht,longe,". A null condition list, as left by die(), gives an
    // empty string.
    std::string out;
    if (condicao)
        for (S s : *condicao) out += std::string(sensorName(s)) + ",";
    return out;
}

// The destination is not checked against the existing states, so a transition can point to an id
// that no state has. The use count starts at 0 from the record's default.
void Estado::addTransition(int destino, MarkovTemplate::Condicao condicao, float probab) {
    Transicao t;
    t.destino = destino;
    t.condicao = std::move(condicao);
    t.probabilidade = probab;
    transicoes.push_back(std::move(t));
}

// ---- MarkovTemplate ----

void MarkovTemplate::init() {
    // The order of the titles fixes the ids, since newState numbers by the current count: on an
    // empty list S0 gets 0 and S12 gets 12. The transition table below relies on these numbers, so
    // a title inserted in the middle would shift the meaning of every later id.
    for (const char* title : {"S0-Repouso", "S1-MoveMate", "S2-MovePrey", "S3-Wander", "S4-Quer Mate",
                              "S5-InteractM", "S6-InteractM", "S7-Mate", "S8-Quer Atacar", "S9-InteractA",
                              "S10-InteractA", "S11-Ataca", "S12-Emergency"})
        newState(title);

    // The weights 0.5 here and 2.0 for emergencies are only starting values; the normalising call
    // at the end of init overwrites both.
    auto add = [](int o, int d, std::initializer_list<S> c) { addTransition(o, d, cond(c), 0.5f); };
    auto toEmergency = [](int o) { addTransition(o, 12, cond({S::emergency}), 2.0f); };

    // The order within a state matters. Normalising gives all transitions of a state the same
    // weight, and MarkovGajo settles ties by letting a later candidate displace an earlier one,
    // while its learning step rewards the first transition that matches the pair of states.
    add(0, 1, {S::ht, S::hu, S::longe});
    add(0, 1, {S::ht, S::longe});
    add(0, 2, {S::ht, S::hu, S::longe});
    add(0, 2, {S::hu, S::longe});
    add(0, 3, {S::ht, S::longe});
    add(0, 3, {S::ht, S::hu, S::longe});
    add(0, 3, {S::hu, S::longe});
    add(0, 3, {S::longe});
    add(0, 3, {S::perto});
    add(0, 4, {S::ht, S::perto});
    add(0, 4, {S::ht, S::hu, S::perto});
    add(0, 8, {S::hu, S::perto});
    add(0, 8, {S::hu, S::ht, S::perto});
    toEmergency(0);

    add(1, 1, {S::ht, S::longe});
    add(1, 1, {S::ht, S::hu, S::longe});
    add(1, 2, {S::hu, S::longe});
    add(1, 4, {S::ht, S::perto});
    add(1, 4, {S::ht, S::hu, S::perto});
    add(1, 8, {S::hu, S::perto});
    add(1, 8, {S::ht, S::hu, S::perto});

    add(2, 1, {S::ht, S::longe});
    add(2, 2, {S::hu, S::longe});
    add(2, 2, {S::hu, S::ht, S::longe});
    add(2, 8, {S::hu, S::perto});
    add(2, 8, {S::ht, S::hu, S::perto});
    add(2, 4, {S::ht, S::perto});
    add(2, 4, {S::ht, S::hu, S::perto});

    // State 3 gets its emergency transition twice, here and at the end of its block. The two are
    // separate records with their own use counts, but they count as one destination when weights
    // are spread.
    toEmergency(3);
    add(3, 1, {S::hu, S::longe});
    add(3, 1, {S::ht, S::hu, S::longe});
    add(3, 2, {S::ht, S::longe});
    add(3, 2, {S::ht, S::hu, S::longe});
    add(3, 3, {S::ht, S::longe});
    add(3, 3, {S::ht, S::hu, S::longe});
    add(3, 3, {S::hu, S::longe});
    add(3, 3, {S::longe});
    add(3, 3, {S::perto});
    add(3, 4, {S::ht, S::perto});
    add(3, 4, {S::ht, S::hu, S::perto});
    add(3, 8, {S::hu, S::perto});
    add(3, 8, {S::ht, S::hu, S::perto});
    toEmergency(3);

    add(4, 1, {S::ht, S::longe});
    add(4, 2, {S::hu, S::longe});
    // Both conhecido rules into state 5 occur twice in this block. The repeats add candidates
    // without changing the weight: state 4 has the destinations 1, 2, 5, 6, 8 and 12, so each of
    // its transitions ends at 1/6.
    add(4, 5, {S::ht, S::perto, S::conhecido});
    add(4, 5, {S::ht, S::hu, S::perto, S::conhecido});
    add(4, 6, {S::ht, S::perto, S::desconhecido});
    add(4, 5, {S::ht, S::perto, S::conhecido});
    add(4, 6, {S::ht, S::hu, S::perto, S::desconhecido});
    add(4, 5, {S::ht, S::hu, S::perto, S::conhecido});
    add(4, 8, {S::hu, S::perto});
    add(4, 8, {S::hu, S::ht, S::perto});
    toEmergency(4);

    // States 5 and 6 have identical exits and differ only in how state 4 reaches them: 5 through
    // conhecido, 6 through desconhecido.
    for (int o : {5, 6}) {
        add(o, 3, {S::n_interact});
        toEmergency(o);
        add(o, 7, {S::interact});
    }

    add(7, 3, {S::n_interact});

    add(8, 2, {S::hu, S::longe});
    toEmergency(8);
    add(8, 9, {S::hu, S::conhecido});
    add(8, 10, {S::hu, S::desconhecido});
    add(8, 4, {S::ht, S::perto});

    // The same pattern as 5 and 6, entered from state 8: 9 through conhecido, 10 through
    // desconhecido, and both lead to 11 on interact.
    for (int o : {9, 10}) {
        add(o, 3, {S::n_interact});
        add(o, 11, {S::interact});
        toEmergency(o);
    }

    add(11, 3, {S::n_interact});

    // The only transition out of state 12 leads back to 12, so the table itself offers no way to
    // another state.
    toEmergency(12);

    // Has to come after the last transition, because each weight depends on how many destinations
    // its state has in the end.
    distribuiProbabilidades();
}

void MarkovTemplate::newState(const std::string& tit) {
    Estado s;
    s.id = static_cast<int>(stateList.size());
    s.tipo = Tipo::procedural;
    s.titulo = tit;
    stateList.push_back(std::move(s));
}

void MarkovTemplate::addState(const Estado& s) {
    stateList.push_back(s);
}

// Compares ids rather than indexing by position, so it also works on a list whose ids are not
// consecutive. The returned pointer goes into the vector and is only good until a state is added
// or removed.
Estado* MarkovTemplate::find(std::vector<Estado>& list, int id) {
    for (Estado& s : list)
        if (s.id == id) return &s;
    return nullptr;
}

Estado* MarkovTemplate::getState(int id) {
    return find(stateList, id);
}

void MarkovTemplate::addTransition(int origin, int destiny, Condicao condicao, float prob) {
    if (Estado* s = getState(origin)) s->addTransition(destiny, std::move(condicao), prob);
}

// Counts destinations, not transitions. State 0 has 14 transitions to six destinations (1, 2, 3,
// 4, 8, 12), so each one weighs 1/6 and together they exceed 1: these are weights to compare, not
// a distribution that sums to 1. Any earlier weights in the list are lost.
void MarkovTemplate::normalise(std::vector<Estado>& list) {
    for (Estado& s : list) {
        std::vector<int> destinations;
        for (const Estado::Transicao& t : s.transicoes)
            if (std::find(destinations.begin(), destinations.end(), t.destino) == destinations.end())
                destinations.push_back(t.destino);
        // A state without transitions has nothing to weigh, and the division below would be by
        // zero.
        if (destinations.empty()) continue;
        float w = 1.0f / static_cast<float>(destinations.size());
        for (Estado::Transicao& t : s.transicoes) t.probabilidade = w;
    }
}

void MarkovTemplate::distribuiProbabilidades() {
    normalise(stateList);
}

void MarkovTemplate::deleteState(int id) {
    deleteFrom(stateList, id);
}

void MarkovTemplate::showInternalMarkov() {
    log::Info("---------------Vai carregar Markov (MarkovTemplate) ---------------------");
    listing(stateList);
    log::Info("---------------Carregou markov  (MarkovTemplate) ------------------------");
}

// ---- TemplateMarkovProfessions ----

void TemplateMarkovProfessions::init() {
    for (const char* title : {"S0-Origem", "S1-Producao", "S2-Entrega", "S3-Transacion"}) newState(title);
    // After normalising, the three transitions of state 0 weigh 1/3 (destinations 1, 4, 8) and the
    // three of state 1 weigh 1/2 (destinations 1 and 2).
    addTransition(0, 1, {Sensor::hu, Sensor::perto}, 0.5f);
    addTransition(1, 1, {Sensor::hu, Sensor::perto}, 0.5f);
    addTransition(1, 2, {Sensor::perto}, 0.5f);
    addTransition(0, 4, {Sensor::longe}, 0.5f);
    addTransition(0, 8, {Sensor::perto}, 0.5f);
    addTransition(1, 1, {Sensor::ht, Sensor::longe}, 0.5f);
    distribuiProbabilidades();
    MarkovTemplate::showInternalMarkov();
}

void TemplateMarkovProfessions::newState(const std::string& tit) {
    Estado s;
    s.id = static_cast<int>(stateList.size());
    s.tipo = MarkovTemplate::Tipo::procedural;
    s.titulo = tit;
    stateList.push_back(std::move(s));
}

void TemplateMarkovProfessions::addState(const Estado& s) {
    stateList.push_back(s);
}

Estado* TemplateMarkovProfessions::getState(int id) {
    return MarkovTemplate::find(stateList, id);
}

void TemplateMarkovProfessions::addTransition(int origin, int destiny, std::vector<Sensor> condicao,
                                              float prob) {
    // Both sensor enumerations share names and values; the states hold the citizen template's codes.
    std::vector<S> codes;
    // The cast goes through the number, so it is correct only while both Sensor enums give each
    // name the same value; a code added to one must be added to the other.
    for (Sensor c : condicao) codes.push_back(static_cast<S>(static_cast<int>(c)));
    if (Estado* s = getState(origin))
        s->addTransition(destiny, std::make_shared<const std::vector<S>>(std::move(codes)), prob);
}

void TemplateMarkovProfessions::distribuiProbabilidades() {
    MarkovTemplate::normalise(stateList);
}

void TemplateMarkovProfessions::deleteState(int id) {
    deleteFrom(stateList, id);
}

void TemplateMarkovProfessions::showInternalMarkov() {
    log::Info("---------------Vai carregar Markov (TemplateMarkovProfessions) ---------------------");
    listing(stateList);
    log::Info("---------------Carregou markov  (TemplateMarkovProfessions) ------------------------");
}

// ---- reflection ----

namespace {
// init is not static, so a temporary object is needed to call it from a static operation. What it
// builds survives the temporary, because the state list is static.
void initTemplate() {
    MarkovTemplate().init();
}
void initProfessions() {
    TemplateMarkovProfessions().init();
}
}  // namespace

HP_ENUM_NAMED(MarkovTemplate::Tipo, "MarkovTemplate.Tipo")
    .value("performativo", MarkovTemplate::Tipo::performativo)
    .value("procedural", MarkovTemplate::Tipo::procedural);
HP_ENUM_NAMED(MarkovTemplate::Sensor, "MarkovTemplate.Sensor")
    .value("ht", S::ht)
    .value("hu", S::hu)
    .value("longe", S::longe)
    .value("perto", S::perto)
    .value("conhecido", S::conhecido)
    .value("desconhecido", S::desconhecido)
    .value("interact", S::interact)
    .value("n_interact", S::n_interact)
    .value("emergency", S::emergency);
HP_ENUM_NAMED(TemplateMarkovProfessions::Tipo, "TemplateMarkovProfessions.Tipo")
    .value("performativo", TemplateMarkovProfessions::Tipo::performativo)
    .value("procedural", TemplateMarkovProfessions::Tipo::procedural);
HP_ENUM_NAMED(TemplateMarkovProfessions::Sensor, "TemplateMarkovProfessions.Sensor")
    .value("ht", TemplateMarkovProfessions::Sensor::ht)
    .value("hu", TemplateMarkovProfessions::Sensor::hu)
    .value("longe", TemplateMarkovProfessions::Sensor::longe)
    .value("perto", TemplateMarkovProfessions::Sensor::perto)
    .value("conhecido", TemplateMarkovProfessions::Sensor::conhecido)
    .value("desconhecido", TemplateMarkovProfessions::Sensor::desconhecido)
    .value("interact", TemplateMarkovProfessions::Sensor::interact)
    .value("n_interact", TemplateMarkovProfessions::Sensor::n_interact)
    .value("emergency", TemplateMarkovProfessions::Sensor::emergency);

// The condition is exposed as a plain pointer to the shared list, or null when there is none. The
// pointer does not keep the list alive; the transitions that share it do.
HP_REFLECT_NAMED(Estado::Transicao, "Estado.Transicao")
    .field("destino", &Estado::Transicao::destino)
    .property("condicao",
              [](Estado::Transicao& t) -> const std::vector<S>* {
                  return t.condicao ? t.condicao.get() : nullptr;
              })
    .field("probabilidade", &Estado::Transicao::probabilidade)
    .field("numTimesPerfomed", &Estado::Transicao::numTimesPerfomed)
    .op("getCondicaoAsString", &Estado::Transicao::getCondicaoAsString);
HP_REFLECT(Estado)
    .field("id", &Estado::id)
    .field("tipo", &Estado::tipo)
    .field("titulo", &Estado::titulo)
    .field("transicoes", &Estado::transicoes);
HP_REFLECT(MarkovTemplate)
    .staticField("stateList", &MarkovTemplate::stateList)
    .staticOp("init", &initTemplate)
    .staticOp(
        "newState", +[](std::string t) { MarkovTemplate::newState(t); })
    .staticOp("deleteState", &MarkovTemplate::deleteState)
    .staticOp("distribuiProbabilidades", &MarkovTemplate::distribuiProbabilidades)
    .staticOp("showInternalMarkov", &MarkovTemplate::showInternalMarkov);
HP_REFLECT(TemplateMarkovProfessions)
    .staticField("stateList", &TemplateMarkovProfessions::stateList)
    .staticOp("init", &initProfessions)
    .staticOp("deleteState", &TemplateMarkovProfessions::deleteState)
    .staticOp("distribuiProbabilidades", &TemplateMarkovProfessions::distribuiProbabilidades)
    .staticOp("showInternalMarkov", &TemplateMarkovProfessions::showInternalMarkov);
