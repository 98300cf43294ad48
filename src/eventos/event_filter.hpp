#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "eventos/occultation_event.hpp"

namespace ocultacoes::eventos {

/// What the observer asks of an event before it is shown.
struct EventFilter {
  double minStarAltitude;  // degrees: the star's apparent altitude at a contact at least this
  std::optional<double> maxSunAltitude;  // degrees: the Sun's altitude at that contact at most this
  std::optional<double> minMargin = {};  // magnitudes: the contact's folga at least this; none for
                                         // every occultation
};

/// How many events each filter left out.
struct FilterSummary {
  int shown;       // events that pass
  int starTooLow;  // the star below the altitude at both contacts
  int sunTooHigh;  // the star high enough at some contact, but the Sun too high at each such one
  int tooFaint =
      0;  // a contact watchable, but the star too faint for the telescope at each such one
};

/// Whether a contact can be watched: the star high enough, the Sun low
/// enough and the star bright enough for the telescope (its folga at least
/// the minimum) at that same instant.
bool contactObservable(const ContactView& contact, const EventFilter& filter);

/// Whether the event is shown (at least one observable contact), counting
/// it in `summary` by the first reason that holds: shown, the star too low at
/// both contacts, the Sun too high at each contact where the star is high
/// enough, otherwise the star too faint.
bool countEvent(const OccultationEvent& event, const EventFilter& filter, FilterSummary& summary);

/// The positions of the events with at least one observable contact (a
/// star that sets during the occultation is still seen at the immersion);
/// the others are counted by reason as `countEvent` counts them.
std::vector<std::size_t> applyFilter(const std::vector<OccultationEvent>& events,
                                     const EventFilter& filter, FilterSummary& summary);

}  // namespace ocultacoes::eventos
