#pragma once
// Markov templates: the shared chain that every citizen copies (13 behaviour states whose ids are
// also the action codes of the behaviour loop), the state and transition records, the sensor codes,
// and the professions template with the same interface (nothing builds it in the population).

#include <memory>
#include <string>
#include <vector>

class Estado;

class MarkovTemplate {
public:
    enum class Tipo : int { performativo = 0, procedural = 1 };
    /// The sensor codes that guard transitions (tests in MarkovGajo).
    enum class Sensor : int {
        ht = 0,
        hu = 1,
        longe = 2,
        perto = 3,
        conhecido = 4,
        desconhecido = 5,
        interact = 6,
        n_interact = 7,
        emergency = 8,
    };
    using Condicao = std::shared_ptr<const std::vector<Sensor>>;

    static std::vector<Estado> stateList;  ///< the states in id order

    /// Builds the citizen template (13 states, 74 transitions) and normalises it. A second call
    /// appends a second set of states (ids 13..25, no transitions) and a second copy of every
    /// transition to states 0..12.
    void init();
    /// Appends a state: id = current count, procedural, title `tit`.
    static void newState(const std::string& tit);
    static void addState(const Estado& s);
    /// The first state whose id equals `id`, or null.
    static Estado* getState(int id);
    /// Appends a transition to getState(origin); nothing when there is no such state.
    static void addTransition(int origin, int destiny, Condicao condicao, float prob);
    /// Every transition of a state weighs 1 / (number of distinct destinations of that state).
    static void distribuiProbabilidades();
    /// Removes a state: transitions into it are dropped (positions logged), greater ids and destinations
    /// move down by one.
    static void deleteState(int id);
    /// Writes the template listing to the log between its two header lines: one line "Estado ID TITLE"
    /// per state, then "    -> DEST [CONDITIONS] p=WEIGHT n=USES" per transition.
    static void showInternalMarkov();

    /// Shared helpers (the professions template uses them on its own list).
    static void normalise(std::vector<Estado>& list);
    static Estado* find(std::vector<Estado>& list, int id);
};

class Estado {
public:
    struct Transicao {
        int destino = 0;                    ///< id of the destination state
        MarkovTemplate::Condicao condicao;  ///< shared, never changed after the template is built
        float probabilidade = 0.0f;         ///< weight
        int numTimesPerfomed = 0;           ///< times taken

        /// The condition names in order, each followed by a comma.
        std::string getCondicaoAsString() const;
        /// Releases the transition; the shared condition list is untouched.
        void die() { condicao.reset(); }
    };

    int id = -1;
    MarkovTemplate::Tipo tipo = MarkovTemplate::Tipo::performativo;
    std::string titulo;  ///< empty for none
    std::vector<Transicao> transicoes;

    void addTransition(int destino, MarkovTemplate::Condicao condicao, float probab);
    void die() { transicoes.clear(); }
};

inline std::vector<Estado> MarkovTemplate::stateList;

/// The professions template: four states, six transitions (two into ids that name no state).
class TemplateMarkovProfessions {
public:
    enum class Tipo : int { performativo = 0, procedural = 1 };
    enum class Sensor : int {
        ht = 0,
        hu = 1,
        longe = 2,
        perto = 3,
        conhecido = 4,
        desconhecido = 5,
        interact = 6,
        n_interact = 7,
        emergency = 8,
    };

    static inline std::vector<Estado> stateList;

    /// Builds and normalises the professions template, then lists the citizen template.
    void init();
    static void newState(const std::string& tit);
    static void addState(const Estado& s);
    static Estado* getState(int id);
    static void addTransition(int origin, int destiny, std::vector<Sensor> condicao, float prob);
    static void distribuiProbabilidades();
    static void deleteState(int id);
    static void showInternalMarkov();
};
