/*
 * Tests the immersion and emersion of an event against the observer's limits, all at the same
 * instant. `countEvent` adds each event to exactly one counter, and `applyFilter` runs it over a
 * list and returns indices into that list, not copies.
 */
#include "eventos/event_filter.hpp"

namespace ocultacoes::eventos {

namespace {

bool starHighEnough(const ContactView& contact, const EventFilter& filter) {
  return contact.starAltitude >= filter.minStarAltitude;
}

// An unset limit passes every contact.
bool sunLowEnough(const ContactView& contact, const EventFilter& filter) {
  return !filter.maxSunAltitude || contact.sunAltitude <= *filter.maxSunAltitude;
}

bool brightEnough(const ContactView& contact, const EventFilter& filter) {
  return !filter.minMargin || contact.visibility.margin >= *filter.minMargin;
}

bool watchable(const ContactView& contact, const EventFilter& filter) {
  return starHighEnough(contact, filter) && sunLowEnough(contact, filter);
}

}  // namespace

bool contactObservable(const ContactView& contact, const EventFilter& filter) {
  return watchable(contact, filter) && brightEnough(contact, filter);
}

bool countEvent(const OccultationEvent& e, const EventFilter& filter, FilterSummary& summary) {
  if (contactObservable(e.immersion, filter) || contactObservable(e.emersion, filter)) {
    ++summary.shown;
    return true;
  }
  if (!starHighEnough(e.immersion, filter) && !starHighEnough(e.emersion, filter)) {
    // With limits of star 10 and Sun -6, an immersion at star 5, Sun -20 and an emersion at star
    // 30, Sun -3 land here: neither contact meets both limits.
    ++summary.starTooLow;
  } else if (!watchable(e.immersion, filter) && !watchable(e.emersion, filter)) {
    ++summary.sunTooHigh;
  } else {
    // Reached only with `minMargin` set, since otherwise a watchable contact is already shown.
    ++summary.tooFaint;
  }
  return false;
}

std::vector<std::size_t> applyFilter(const std::vector<OccultationEvent>& events,
                                     const EventFilter& filter, FilterSummary& summary) {
  // `countEvent` only increments, so counts from an earlier run must be cleared first.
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
