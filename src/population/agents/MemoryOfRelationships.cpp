/*
 * Keeps a citizen's record of encounters: running totals, the figures of the latest one and an
 * entry per partner. setInteractionPartner does the writing; it finds the partner through
 * CitizenFactory, copies the genome, then creates or updates the entry and finally the totals. The
 * two queries only scan the partner list. Since an entry is added only when the id is not found,
 * each partner keeps a single entry as long as the list is filled through that method.
 */
#include "population/agents/MemoryOfRelationships.h"

#include "platform/core/Reflect.h"
#include "population/agents/DNA.h"
#include "population/agents/GajoCitizen.h"
#include "population/world/CitizenFactory.h"

using namespace hp;

Socialize::Socialize(GajoCitizen* g1, GajoCitizen* g2) : _g1(g1), _g2(g2) {}
Trade::Trade(GajoCitizen* g1, GajoCitizen* g2) : _g1(g1), _g2(g2) {}

// A `success` of exactly 0 counts as not cooperative. The VOID test comes first, so a VOID call
// leaves even the last partner's id unchanged.
void MemoryOfRelationships::setInteractionPartner(int val, float success, TypeRelationship typeRelationship) {
    if (typeRelationship == TypeRelationship::VOID) return;
    idInteractionPartner = val;

    // The partner's genome as it stands now (a copy: the record keeps what it saw): that of the last
    // living citizen in the list with this id that has a genome.
    std::vector<int> g(static_cast<size_t>(DNA::DNA_LENGHT), 0);
    const std::vector<uint32_t>& slots = CitizenFactory::slotsWithId(val);
    // Walks backwards so that the latest matching citizen wins. Each slot is checked again for
    // null, id and living state, and a citizen without a genome does not end the search: an
    // earlier one with the same id may still supply it. If none does, `g` stays all zeros.
    for (auto k = slots.rbegin(); k != slots.rend(); ++k) {
        GajoCitizen* c = CitizenFactory::listaGajos[*k].get();
        if (!c || c->id != val || c->iEstado != GajoCitizen::GajoState::VIVO) continue;
        if (DNA* d = c->blueprint.get()) {
            g = d->dna;
            break;
        }
    }

    bool cooperative = success > 0.0f;
    // Points into the vector, so it must not be used after a push_back; here the append happens
    // only in the branch where no entry was found.
    IndividualRelatioship* entry = nullptr;
    for (IndividualRelatioship& r : listOfInteractionPartners)
        if (r.id == val) {
            entry = &r;
            break;
        }
    if (entry) {
        // Read before the increment, so it holds the number of earlier encounters: with 3 on
        // record, the total becomes 3 and the entry goes to 4. The cooperation count below works
        // the same way.
        totalInteracoesComEsteGajo = entry->qtInteractions;
        entry->qtInteractions += 1;
        if (cooperative) {
            totalCooperativeActionComEsteGajo = entry->qtCooperations;
            entry->qtCooperations += 1;
            // A later cooperative SOCIAL encounter replaces the remembered genome; a TRADE or an
            // uncooperative one leaves it as it was.
            if (typeRelationship == TypeRelationship::SOCIAL) entry->dna = g;
        }
    } else {
        IndividualRelatioship r;
        r.id = val;
        r.qtInteractions = 1;
        r.qtCooperations = cooperative ? 1 : 0;
        // Otherwise the entry keeps its default genome of 42 zeros, so zeros can also mean that no
        // cooperative social encounter has taken place yet.
        if (cooperative && typeRelationship == TypeRelationship::SOCIAL) r.dna = g;
        listOfInteractionPartners.push_back(std::move(r));
    }

    totalInteractionsN += 1;
    if (cooperative) {
        isCooperativeInteractionC = true;
        totalCooperativeInteractionsW += 1;
    } else {
        isCooperativeInteractionC = false;
    }
    typeOfInteraction = typeRelationship;
}

// Despite the word "before", an encounter already recorded by setInteractionPartner is included:
// right after the first one the result is 1.
int MemoryOfRelationships::howManyTimesHaveWeInteractedBefore(int val) const {
    int n = 0;
    for (const IndividualRelatioship& r : listOfInteractionPartners)
        if (r.id == val) n = r.qtInteractions;
    return n;
}

// One recorded encounter is enough, whether it was cooperative or not and whether SOCIAL or TRADE.
bool MemoryOfRelationships::isKnown(int val) const {
    for (const IndividualRelatioship& r : listOfInteractionPartners)
        if (r.id == val) return true;
    return false;
}

HP_ENUM_NAMED(MemoryOfRelationships::TypeRelationship, "MemoryOfRelationships.TypeRelationship")
    .value("VOID", MemoryOfRelationships::TypeRelationship::VOID)
    .value("SOCIAL", MemoryOfRelationships::TypeRelationship::SOCIAL)
    .value("TRADE", MemoryOfRelationships::TypeRelationship::TRADE);
HP_REFLECT(IndividualRelatioship)
    .field("id", &IndividualRelatioship::id)
    .field("qtInteractions", &IndividualRelatioship::qtInteractions)
    .field("qtCooperations", &IndividualRelatioship::qtCooperations)
    .field("dna", &IndividualRelatioship::dna);
HP_REFLECT(Socialize).field("_g1", &Socialize::_g1).field("_g2", &Socialize::_g2);
HP_REFLECT(Trade).field("_g1", &Trade::_g1).field("_g2", &Trade::_g2);
HP_REFLECT(MemoryOfRelationships)
    .field("totalInteractionsN", &MemoryOfRelationships::totalInteractionsN)
    .field("totalCooperativeInteractionsW", &MemoryOfRelationships::totalCooperativeInteractionsW)
    .field("isCooperativeInteractionC", &MemoryOfRelationships::isCooperativeInteractionC)
    .field("totalCooperativeActionComEsteGajo", &MemoryOfRelationships::totalCooperativeActionComEsteGajo)
    .field("totalInteracoesComEsteGajo", &MemoryOfRelationships::totalInteracoesComEsteGajo)
    .field("idInteractionPartner", &MemoryOfRelationships::idInteractionPartner)
    .field("duracaoMediaInteracoes", &MemoryOfRelationships::duracaoMediaInteracoes)
    .field("numeroInteracoes", &MemoryOfRelationships::numeroInteracoes)
    .field("listOfInteractionPartners", &MemoryOfRelationships::listOfInteractionPartners)
    .field("typeOfInteraction", &MemoryOfRelationships::typeOfInteraction)
    .field("ganhoTradingOrSocializing", &MemoryOfRelationships::ganhoTradingOrSocializing)
    .op("howManyTimesHaveWeInteractedBefore", &MemoryOfRelationships::howManyTimesHaveWeInteractedBefore);
