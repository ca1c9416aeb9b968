#pragma once
// The asset panel's per-instrument reads, all drawn from the one market model.
#include <string>
#include <vector>

#include "http.hpp"
#include "market.hpp"

namespace veko::dev {

// The instrument a path or query names. The text arrives decoded once by the HTTP layer and is never
// decoded again; a provider prefix ("X:BTCUSD", "C:EURUSD") is dropped. HttpError 404 when unknown.
const Instrument &research_instrument(const MarketModel &m, const std::string &raw);

// Stable per-symbol randomness: a 64-bit hash of (seed, text), and the same as a fraction in [0, 1).
uint64_t research_hash(const MarketModel &m, const std::string &text);
double research_unit(const MarketModel &m, const std::string &text);

// Rounds to the decimals a price of this size (and kind) is quoted with.
double research_price(const Instrument &inst, double p);

// Base and quote currency of a forex instrument ("EURUSD=X" -> EUR, USD).
std::pair<std::string, std::string> forex_currencies(const Instrument &inst);

void register_research_routes(Api &api);         // quotes, technicals, structure, news, stock company data
void register_research_market_routes(Api &api);  // crypto, forex, commodities and the options bundle

}  // namespace veko::dev
