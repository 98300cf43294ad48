/*
 * Tests each event's immersion and emersion separately against the filter, and tallies the event
 * under exactly one count.
 */
#include "eventos/event_filter.hpp"

namespace ocultacoes::eventos {

namespace {

bool starHighEnough(const ContactView& contact, const EventFilter& filter) {
  return contact.starAltitude >= filter.minStarAltitude;
}

bool sunLowEnough(const ContactView& contact, const EventFilter& filter) {
  // With no limit set, the Sun rules out no contact; a Sun exactly at the limit passes.
  return !filter.maxSunAltitude || contact.sunAltitude <= *filter.maxSunAltitude;
}

}  // namespace

bool contactObservable(const ContactView& contact, const EventFilter& filter) {
  return starHighEnough(contact, filter) && sunLowEnough(contact, filter);
}

bool countEvent(const OccultationEvent& e, const EventFilter& filter, FilterSummary& summary) {
  if (contactObservable(e.immersion, filter) || contactObservable(e.emersion, filter)) {
    ++summary.shown;
    return true;
  }
  if (!starHighEnough(e.immersion, filter) && !starHighEnough(e.emersion, filter)) {
    ++summary.starTooLow;
  } else {
    // With limits 10 and -6, star 20 and Sun 0 at immersion, star 5 and Sun -12 at emersion count
    // here: neither contact meets both limits.
    ++summary.sunTooHigh;
  }
  return false;
}

std::vector<std::size_t> applyFilter(const std::vector<OccultationEvent>& events,
                                     const EventFilter& filter, FilterSummary& summary) {
  // countEvent only adds, so totals left from an earlier call must be cleared first.
  summary = {};
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (countEvent(events[i], filter, summary)) {
      kept.push_back(i);
    }
  }
  return kept;
}

}  // namespace ocultacoes::eventos
