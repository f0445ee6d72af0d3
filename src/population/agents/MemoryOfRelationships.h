#pragma once
// MemoryOfRelationships: whom a citizen has met. Totals over all encounters, the figures of the last
// encounter and one entry per partner (in order of first encounter). Owned by the interaction handler.

#include <vector>

#include "platform/core/Object.h"

class GajoCitizen;

/// One remembered partner.
struct IndividualRelatioship {
    int id = 0;  ///< the partner's citizen id
    int qtInteractions = 0;
    int qtCooperations = 0;
    std::vector<int> dna = std::vector<int>(42, 0);  ///< partner genome of a cooperative social encounter
};

/// Pair records; nothing in the population creates them.
struct Socialize {
    hp::Ref<GajoCitizen> _g1;
    hp::Ref<GajoCitizen> _g2;
    Socialize() = default;
    Socialize(GajoCitizen* g1, GajoCitizen* g2);
};
struct Trade {
    hp::Ref<GajoCitizen> _g1;
    hp::Ref<GajoCitizen> _g2;
    Trade() = default;
    Trade(GajoCitizen* g1, GajoCitizen* g2);
};

class MemoryOfRelationships {
public:
    enum class TypeRelationship : int { VOID = 0, SOCIAL = 1, TRADE = 2 };

    int totalInteractionsN = 0;                 ///< encounters recorded
    int totalCooperativeInteractionsW = 0;      ///< cooperative encounters recorded
    bool isCooperativeInteractionC = false;     ///< the last encounter was cooperative
    int totalCooperativeActionComEsteGajo = 0;  ///< cooperations with the partner before the last one
    int totalInteracoesComEsteGajo = 0;         ///< encounters with the partner before the last one
    int idInteractionPartner = -1;              ///< id of the last partner
    float duracaoMediaInteracoes = 0.0f;        ///< accumulated duration / count (see InteractionHandler)
    int numeroInteracoes = 0;                   ///< interactions started
    std::vector<IndividualRelatioship> listOfInteractionPartners;  ///< one entry per partner
    TypeRelationship typeOfInteraction = TypeRelationship::VOID;   ///< current or last encounter
    float ganhoTradingOrSocializing = 0.0f;  ///< gain of the current encounter; cleared every step

    /// Records an encounter with citizen `val`; `success` > 0 makes it cooperative. VOID is ignored.
    /// The partner's genome is looked up among the live citizens of the factory list (last match wins)
    /// and kept for cooperative SOCIAL encounters; an id naming no live citizen stores all zeros. The
    /// entry keeps a copy of the genome as it was at the encounter (a later rebirth vote of the partner
    /// does not rewrite what this citizen remembers).
    void setInteractionPartner(int val, float success, TypeRelationship typeRelationship);
    /// `qtInteractions` of the last entry with `id` == val, or 0.
    int howManyTimesHaveWeInteractedBefore(int val) const;
    /// True when `val` is among the remembered partners.
    bool isKnown(int val) const;
};
