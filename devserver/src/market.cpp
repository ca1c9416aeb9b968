/*
 * Computes a repeatable made-up market: prices and volumes follow from a hash of the seed, the
 * symbol and the day, so no history has to be stored. The constructor turns the instrument table
 * into a list and an index of names; callers look an instrument up and pass that same object to
 * the other methods. A day's close is a sum of noise, its open starts from the previous close, and
 * a path joins the two. Bars and quotes are read off that path, cut at the given time. Closes and
 * yearly figures are cached behind one shared mutex.
 */
#include "market.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "crypto.hpp"

namespace veko::dev {

namespace {

// Seconds in a day. Days are numbered from 1970-01-01 in UTC, so day * kDay is the UTC midnight at
// which a day begins, and session times are offsets from it.
constexpr int64_t kDay = 86400;
constexpr int kWindow = 48;  // days of noise summed into a close: random-walk look, O(1) per day
constexpr double kPi = 3.14159265358979323846;

// One line of the built-in table, in the units that are easy to type: vol_pct is a daily
// volatility in percent and volume_m a daily volume in millions. The constructor converts both.
// The two flags come last with defaults, so a row that is neither fund nor index can leave them
// out.
struct Row {
  const char *symbol, *name, *short_name, *type, *sector, *exchange, *currency, *region;
  double price, vol_pct, volume_m;
  const char *keywords;  // '|' separated
  bool etf = false, index = false;
};

// clang-format off
const Row kRows[] = {
  {"AAPL","Apple Inc.","Apple","STOCK","Technology","NASDAQ","USD","US",190,1.6,55,"apple"},
  {"MSFT","Microsoft Corporation","Microsoft","STOCK","Technology","NASDAQ","USD","US",410,1.5,22,"microsoft"},
  {"NVDA","NVIDIA Corporation","NVIDIA","STOCK","Technology","NASDAQ","USD","US",120,3.0,300,"nvidia"},
  {"AMZN","Amazon.com, Inc.","Amazon","STOCK","Consumer Discretionary","NASDAQ","USD","US",180,2.0,45,"amazon"},
  {"GOOGL","Alphabet Inc. Class A","Alphabet","STOCK","Communication Services","NASDAQ","USD","US",165,1.8,25,"alphabet|google"},
  {"META","Meta Platforms, Inc.","Meta","STOCK","Communication Services","NASDAQ","USD","US",500,2.2,15,"meta platforms|facebook"},
  {"TSLA","Tesla, Inc.","Tesla","STOCK","Consumer Discretionary","NASDAQ","USD","US",240,3.5,95,"tesla"},
  {"NFLX","Netflix, Inc.","Netflix","STOCK","Communication Services","NASDAQ","USD","US",650,2.2,4,"netflix"},
  {"AMD","Advanced Micro Devices, Inc.","AMD","STOCK","Technology","NASDAQ","USD","US",150,3.0,50,"advanced micro devices"},
  {"INTC","Intel Corporation","Intel","STOCK","Technology","NASDAQ","USD","US",30,2.5,40,"intel"},
  {"AVGO","Broadcom Inc.","Broadcom","STOCK","Technology","NASDAQ","USD","US",160,2.5,25,"broadcom"},
  {"ORCL","Oracle Corporation","Oracle","STOCK","Technology","NYSE","USD","US",140,1.8,9,"oracle"},
  {"CRM","Salesforce, Inc.","Salesforce","STOCK","Technology","NYSE","USD","US",280,2.0,6,"salesforce"},
  {"ADBE","Adobe Inc.","Adobe","STOCK","Technology","NASDAQ","USD","US",520,2.0,3,"adobe"},
  {"PLTR","Palantir Technologies Inc.","Palantir","STOCK","Technology","NASDAQ","USD","US",25,4.0,60,"palantir"},
  {"JPM","JPMorgan Chase & Co.","JPMorgan","STOCK","Financials","NYSE","USD","US",200,1.3,9,"jpmorgan|jp morgan"},
  {"BAC","Bank of America Corporation","Bank of America","STOCK","Financials","NYSE","USD","US",40,1.5,35,"bank of america"},
  {"GS","The Goldman Sachs Group, Inc.","Goldman Sachs","STOCK","Financials","NYSE","USD","US",470,1.6,2.5,"goldman sachs|goldman"},
  {"V","Visa Inc.","Visa","STOCK","Financials","NYSE","USD","US",275,1.1,7,"visa"},
  {"MA","Mastercard Incorporated","Mastercard","STOCK","Financials","NYSE","USD","US",460,1.2,3,"mastercard"},
  {"BRK.B","Berkshire Hathaway Inc. Class B","Berkshire Hathaway","STOCK","Financials","NYSE","USD","US",420,1.0,4,"berkshire"},
  {"COIN","Coinbase Global, Inc.","Coinbase","STOCK","Financials","NASDAQ","USD","US",220,4.5,10,"coinbase"},
  {"JNJ","Johnson & Johnson","Johnson & Johnson","STOCK","Health Care","NYSE","USD","US",155,1.0,7,"johnson & johnson"},
  {"UNH","UnitedHealth Group Incorporated","UnitedHealth","STOCK","Health Care","NYSE","USD","US",520,1.5,3,"unitedhealth"},
  {"LLY","Eli Lilly and Company","Eli Lilly","STOCK","Health Care","NYSE","USD","US",800,2.0,3,"eli lilly|lilly"},
  {"PFE","Pfizer Inc.","Pfizer","STOCK","Health Care","NYSE","USD","US",28,1.5,30,"pfizer"},
  {"MRK","Merck & Co., Inc.","Merck","STOCK","Health Care","NYSE","USD","US",125,1.2,8,"merck"},
  {"XOM","Exxon Mobil Corporation","Exxon Mobil","STOCK","Energy","NYSE","USD","US",115,1.4,15,"exxon"},
  {"CVX","Chevron Corporation","Chevron","STOCK","Energy","NYSE","USD","US",155,1.4,7,"chevron"},
  {"WMT","Walmart Inc.","Walmart","STOCK","Consumer Staples","NYSE","USD","US",68,1.0,18,"walmart"},
  {"KO","The Coca-Cola Company","Coca-Cola","STOCK","Consumer Staples","NYSE","USD","US",62,0.8,12,"coca-cola|coca cola"},
  {"PEP","PepsiCo, Inc.","PepsiCo","STOCK","Consumer Staples","NASDAQ","USD","US",170,0.9,5,"pepsico|pepsi"},
  {"PG","The Procter & Gamble Company","Procter & Gamble","STOCK","Consumer Staples","NYSE","USD","US",165,0.8,6,"procter"},
  {"COST","Costco Wholesale Corporation","Costco","STOCK","Consumer Staples","NASDAQ","USD","US",850,1.2,2,"costco"},
  {"HD","The Home Depot, Inc.","Home Depot","STOCK","Consumer Discretionary","NYSE","USD","US",350,1.3,3.5,"home depot"},
  {"MCD","McDonald's Corporation","McDonald's","STOCK","Consumer Discretionary","NYSE","USD","US",280,1.0,3,"mcdonald"},
  {"NKE","NIKE, Inc.","Nike","STOCK","Consumer Discretionary","NYSE","USD","US",90,1.8,10,"nike"},
  {"DIS","The Walt Disney Company","Disney","STOCK","Communication Services","NYSE","USD","US",100,1.6,9,"disney"},
  {"BA","The Boeing Company","Boeing","STOCK","Industrials","NYSE","USD","US",180,2.0,7,"boeing"},
  {"CAT","Caterpillar Inc.","Caterpillar","STOCK","Industrials","NYSE","USD","US",340,1.6,3,"caterpillar"},
  {"GE","GE Aerospace","GE Aerospace","STOCK","Industrials","NYSE","USD","US",165,1.7,5,"ge aerospace|general electric"},
  {"UBER","Uber Technologies, Inc.","Uber","STOCK","Industrials","NYSE","USD","US",70,2.4,18,"uber"},
  {"T","AT&T Inc.","AT&T","STOCK","Communication Services","NYSE","USD","US",18,1.2,35,"at&t"},
  {"VALE","Vale S.A.","Vale","STOCK","Materials","NYSE","USD","US",11,2.2,25,""},
  {"LIN","Linde plc","Linde","STOCK","Materials","NASDAQ","USD","US",450,1.1,2,"linde"},
  {"NEE","NextEra Energy, Inc.","NextEra Energy","STOCK","Utilities","NYSE","USD","US",72,1.4,10,"nextera"},
  {"DUK","Duke Energy Corporation","Duke Energy","STOCK","Utilities","NYSE","USD","US",105,1.0,3,"duke energy"},
  {"PLD","Prologis, Inc.","Prologis","STOCK","Real Estate","NYSE","USD","US",115,1.6,4,"prologis"},
  {"AMT","American Tower Corporation","American Tower","STOCK","Real Estate","NYSE","USD","US",200,1.5,2,"american tower"},
  {"SPY","SPDR S&P 500 ETF Trust","S&P 500 ETF","STOCK","Broad Market ETF","NYSE Arca","USD","US",540,0.9,60,"s&p 500 etf",true},
  {"QQQ","Invesco QQQ Trust","Nasdaq-100 ETF","STOCK","Broad Market ETF","NASDAQ","USD","US",460,1.2,40,"invesco qqq",true},
  {"DIA","SPDR Dow Jones Industrial Average ETF Trust","Dow ETF","STOCK","Broad Market ETF","NYSE Arca","USD","US",390,0.8,3,"",true},
  {"IWM","iShares Russell 2000 ETF","Russell 2000 ETF","STOCK","Broad Market ETF","NYSE Arca","USD","US",205,1.4,30,"russell 2000",true},
  {"VTI","Vanguard Total Stock Market ETF","Total Market ETF","STOCK","Broad Market ETF","NYSE Arca","USD","US",265,0.9,3.5,"",true},
  {"VIXY","ProShares VIX Short-Term Futures ETF","VIX Futures ETF","STOCK","Volatility ETF","CBOE","USD","US",14,4.0,6,"",true},
  {"EFA","iShares MSCI EAFE ETF","EAFE ETF","STOCK","International ETF","NYSE Arca","USD","US",78,0.9,15,"",true},
  {"EWG","iShares MSCI Germany ETF","Germany ETF","STOCK","International ETF","NYSE Arca","USD","US",30,1.1,3,"",true},
  {"EWJ","iShares MSCI Japan ETF","Japan ETF","STOCK","International ETF","NYSE Arca","USD","US",68,1.0,6,"",true},
  {"FXI","iShares China Large-Cap ETF","China ETF","STOCK","International ETF","NYSE Arca","USD","US",27,1.8,30,"",true},
  {"TLT","iShares 20+ Year Treasury Bond ETF","Long Treasury ETF","STOCK","Bond ETF","NASDAQ","USD","US",92,0.9,35,"treasury bond etf",true},
  {"GLD","SPDR Gold Shares","Gold ETF","STOCK","Commodity ETF","NYSE Arca","USD","US",215,0.9,8,"",true},
  {"XLK","Technology Select Sector SPDR Fund","Tech Sector ETF","STOCK","Sector ETF","NYSE Arca","USD","US",220,1.3,7,"",true},
  {"XLF","Financial Select Sector SPDR Fund","Financials Sector ETF","STOCK","Sector ETF","NYSE Arca","USD","US",42,1.1,40,"",true},
  {"XLE","Energy Select Sector SPDR Fund","Energy Sector ETF","STOCK","Sector ETF","NYSE Arca","USD","US",92,1.4,15,"",true},
  {"^GSPC","S&P 500","S&P 500","STOCK","Index","INDEX","USD","US",5400,0.9,0,"s&p 500|s&p500",false,true},
  {"^NDX","Nasdaq-100","Nasdaq-100","STOCK","Index","INDEX","USD","US",19000,1.2,0,"nasdaq-100|nasdaq 100",false,true},
  {"^IXIC","Nasdaq Composite","Nasdaq","STOCK","Index","INDEX","USD","US",17500,1.2,0,"nasdaq composite",false,true},
  {"^DJI","Dow Jones Industrial Average","Dow Jones","STOCK","Index","INDEX","USD","US",39000,0.8,0,"dow jones",false,true},
  {"^VIX","CBOE Volatility Index","VIX","STOCK","Index","INDEX","USD","US",15,5.0,0,"volatility index",false,true},
  {"^VIX3M","CBOE 3-Month Volatility Index","VIX3M","STOCK","Index","INDEX","USD","US",17,3.5,0,"",false,true},
  {"DX-Y.NYB","US Dollar Index","Dollar Index","STOCK","Index","INDEX","USD","US",104,0.4,0,"dollar index",false,true},
  {"^IRX","13-Week Treasury Bill Yield","3M Yield","STOCK","Index","INDEX","USD","US",4.3,0.8,0,"",false,true},
  {"US2Y","US 2-Year Treasury Yield","2Y Yield","STOCK","Index","INDEX","USD","US",4.0,1.6,0,"",false,true},
  {"^FVX","US 5-Year Treasury Yield","5Y Yield","STOCK","Index","INDEX","USD","US",4.0,1.5,0,"",false,true},
  {"^TNX","US 10-Year Treasury Yield","10Y Yield","STOCK","Index","INDEX","USD","US",4.2,1.3,0,"10-year yield|10 year yield",false,true},
  {"^TYX","US 30-Year Treasury Yield","30Y Yield","STOCK","Index","INDEX","USD","US",4.45,1.1,0,"",false,true},
  {"^IBEX","IBEX 35","IBEX 35","STOCK","Index","INDEX","EUR","EU",11000,1.0,0,"ibex",false,true},
  {"^GDAXI","DAX","DAX","STOCK","Index","INDEX","EUR","EU",18500,1.0,0,"",false,true},
  {"^FCHI","CAC 40","CAC 40","STOCK","Index","INDEX","EUR","EU",7600,1.0,0,"",false,true},
  {"^FTSE","FTSE 100","FTSE 100","STOCK","Index","INDEX","GBP","EU",8200,0.8,0,"",false,true},
  {"^BVSP","Bovespa","Bovespa","STOCK","Index","INDEX","BRL","LATAM",128000,1.2,0,"bovespa",false,true},
  {"^MXX","S&P/BMV IPC","IPC Mexico","STOCK","Index","INDEX","MXN","LATAM",54000,1.0,0,"",false,true},
  {"^MERV","S&P Merval","Merval","STOCK","Index","INDEX","ARS","LATAM",1600000,2.5,0,"merval",false,true},
  {"ITX.MC","Industria de Diseño Textil, S.A.","Inditex","STOCK","Consumer Discretionary","BME","EUR","EU",46,1.4,4,"inditex"},
  {"SAN.MC","Banco Santander, S.A.","Santander","STOCK","Financials","BME","EUR","EU",4.6,1.7,40,"santander"},
  {"IBE.MC","Iberdrola, S.A.","Iberdrola","STOCK","Utilities","BME","EUR","EU",12.5,1.1,12,"iberdrola"},
  {"TEF.MC","Telefónica, S.A.","Telefónica","STOCK","Communication Services","BME","EUR","EU",4.2,1.3,15,"telefonica|telefónica"},
  {"MC.PA","LVMH Moët Hennessy Louis Vuitton SE","LVMH","STOCK","Consumer Discretionary","Euronext Paris","EUR","EU",700,1.6,0.6,"lvmh"},
  {"AIR.PA","Airbus SE","Airbus","STOCK","Industrials","Euronext Paris","EUR","EU",150,1.6,1.2,"airbus"},
  {"OR.PA","L'Oréal S.A.","L'Oréal","STOCK","Consumer Staples","Euronext Paris","EUR","EU",420,1.2,0.4,"l'oreal|l'oréal"},
  {"SAP.XETRA","SAP SE","SAP","STOCK","Technology","XETRA","EUR","EU",190,1.5,2,"sap"},
  {"SIE.XETRA","Siemens AG","Siemens","STOCK","Industrials","XETRA","EUR","EU",175,1.4,1.5,"siemens"},
  {"ALV.XETRA","Allianz SE","Allianz","STOCK","Financials","XETRA","EUR","EU",265,1.1,0.9,"allianz"},
  {"ASML.AS","ASML Holding N.V.","ASML","STOCK","Technology","Euronext Amsterdam","EUR","EU",850,2.2,0.8,"asml"},
  {"SHEL.LSE","Shell plc","Shell","STOCK","Energy","LSE","GBP","EU",28,1.3,12,"shell"},
  {"AZN.LSE","AstraZeneca PLC","AstraZeneca","STOCK","Health Care","LSE","GBP","EU",120,1.2,2,"astrazeneca"},
  {"NESN.SW","Nestlé S.A.","Nestlé","STOCK","Consumer Staples","SIX","CHF","EU",92,0.9,4,"nestle|nestlé"},
  {"ROG.SW","Roche Holding AG","Roche","STOCK","Health Care","SIX","CHF","EU",250,1.1,1.5,"roche"},
  {"2330.TW","Taiwan Semiconductor Manufacturing Company Limited","TSMC","STOCK","Technology","TWSE","TWD","ASIA",900,2.0,30,"tsmc|taiwan semiconductor"},
  {"005930.KO","Samsung Electronics Co., Ltd.","Samsung","STOCK","Technology","KRX","KRW","ASIA",75000,1.8,15,"samsung"},
  {"0700.HK","Tencent Holdings Limited","Tencent","STOCK","Communication Services","HKEX","HKD","ASIA",380,2.0,18,"tencent"},
  {"9988.HK","Alibaba Group Holding Limited","Alibaba","STOCK","Consumer Discretionary","HKEX","HKD","ASIA",80,2.5,40,"alibaba"},
  {"BHP.AU","BHP Group Limited","BHP","STOCK","Materials","ASX","AUD","ASIA",43,1.5,8,"bhp"},
  {"PETR4.SA","Petróleo Brasileiro S.A. - Petrobras","Petrobras","STOCK","Energy","B3","BRL","LATAM",37,1.9,40,"petrobras"},
  {"VALE3.SA","Vale S.A.","Vale","STOCK","Materials","B3","BRL","LATAM",62,1.8,25,""},
  {"WALMEX.MX","Wal-Mart de México, S.A.B. de C.V.","Walmex","STOCK","Consumer Staples","BMV","MXN","LATAM",60,1.3,20,"walmex"},
  {"BTC-USD","Bitcoin","Bitcoin","CRYPTO","Crypto","CRYPTO","USD","GLOBAL",65000,3.0,30000,"bitcoin"},
  {"ETH-USD","Ethereum","Ethereum","CRYPTO","Crypto","CRYPTO","USD","GLOBAL",3300,3.8,15000,"ethereum|ether"},
  {"SOL-USD","Solana","Solana","CRYPTO","Crypto","CRYPTO","USD","GLOBAL",150,5.0,2500,"solana"},
  {"XRP-USD","XRP","XRP","CRYPTO","Crypto","CRYPTO","USD","GLOBAL",0.55,4.5,1500,"ripple"},
  {"BNB-USD","BNB","BNB","CRYPTO","Crypto","CRYPTO","USD","GLOBAL",580,3.0,1200,"binance coin"},
  {"ADA-USD","Cardano","Cardano","CRYPTO","Crypto","CRYPTO","USD","GLOBAL",0.45,4.5,400,"cardano"},
  {"DOGE-USD","Dogecoin","Dogecoin","CRYPTO","Crypto","CRYPTO","USD","GLOBAL",0.13,5.5,900,"dogecoin"},
  {"AVAX-USD","Avalanche","Avalanche","CRYPTO","Crypto","CRYPTO","USD","GLOBAL",30,5.0,300,"avalanche"},
  {"DOT-USD","Polkadot","Polkadot","CRYPTO","Crypto","CRYPTO","USD","GLOBAL",6.5,4.5,200,"polkadot"},
  {"LINK-USD","Chainlink","Chainlink","CRYPTO","Crypto","CRYPTO","USD","GLOBAL",15,4.8,300,"chainlink"},
  {"EURUSD=X","Euro / US Dollar","EUR/USD","FOREX","Currencies","FX","USD","GLOBAL",1.08,0.45,0,"euro"},
  {"GBPUSD=X","British Pound / US Dollar","GBP/USD","FOREX","Currencies","FX","USD","GLOBAL",1.27,0.5,0,"pound|sterling"},
  {"USDJPY=X","US Dollar / Japanese Yen","USD/JPY","FOREX","Currencies","FX","JPY","GLOBAL",155,0.5,0,"yen"},
  {"USDCHF=X","US Dollar / Swiss Franc","USD/CHF","FOREX","Currencies","FX","CHF","GLOBAL",0.9,0.45,0,"swiss franc"},
  {"AUDUSD=X","Australian Dollar / US Dollar","AUD/USD","FOREX","Currencies","FX","USD","GLOBAL",0.66,0.6,0,"aussie dollar"},
  {"USDCAD=X","US Dollar / Canadian Dollar","USD/CAD","FOREX","Currencies","FX","CAD","GLOBAL",1.36,0.4,0,"loonie"},
  {"USDMXN=X","US Dollar / Mexican Peso","USD/MXN","FOREX","Currencies","FX","MXN","GLOBAL",17.5,0.7,0,"peso"},
  {"EURGBP=X","Euro / British Pound","EUR/GBP","FOREX","Currencies","FX","GBP","GLOBAL",0.85,0.35,0,""},
  {"GC=F","Gold Futures","Gold","COMMODITY","Metals","COMEX","USD","GLOBAL",2350,1.0,0.2,"gold|oro"},
  {"SI=F","Silver Futures","Silver","COMMODITY","Metals","COMEX","USD","GLOBAL",29,1.8,0.07,"silver|plata"},
  {"HG=F","Copper Futures","Copper","COMMODITY","Metals","COMEX","USD","GLOBAL",4.5,1.5,0.05,"copper|cobre"},
  {"CL=F","Crude Oil WTI Futures","WTI Crude","COMMODITY","Energy","NYMEX","USD","GLOBAL",78,2.0,0.3,"crude oil|oil|wti|petróleo|petroleo"},
  {"BZ=F","Brent Crude Oil Futures","Brent","COMMODITY","Energy","ICE","USD","GLOBAL",82,1.9,0.2,"brent"},
  {"NG=F","Natural Gas Futures","Natural Gas","COMMODITY","Energy","NYMEX","USD","GLOBAL",2.6,3.5,0.15,"natural gas|gas natural"},
};

// Alias -> symbol; the client's own alias table plus common spellings.
const std::pair<const char *, const char *> kAliases[] = {
  {"SPX","^GSPC"},{"S&P","^GSPC"},{"SP500","^GSPC"},{"NDX","^NDX"},{"NASDAQ","^IXIC"},{"DOW","^DJI"},{"DJIA","^DJI"},
  {"VIX","^VIX"},{"IBEX","^IBEX"},{"IBEX35","^IBEX"},{"DAX","^GDAXI"},{"CAC","^FCHI"},{"CAC40","^FCHI"},
  {"FTSE","^FTSE"},{"FTSE100","^FTSE"},{"BOVESPA","^BVSP"},{"IBOV","^BVSP"},{"MEXBOL","^MXX"},{"BMV","^MXX"},
  {"MERVAL","^MERV"},{"BITCOIN","BTC-USD"},{"ETHEREUM","ETH-USD"},{"GOLD","GC=F"},{"SILVER","SI=F"},
  {"OIL","CL=F"},{"WTI","CL=F"},{"BRENT","BZ=F"},{"GAS","NG=F"},{"NATGAS","NG=F"},{"COPPER","HG=F"},
  {"GOOG","GOOGL"},{"BRK-B","BRK.B"},{"BRKB","BRK.B"},{"700.HK","0700.HK"},{"TSM","2330.TW"},
  {"VIX3M","^VIX3M"},{"DXY","DX-Y.NYB"},{"TNX","^TNX"},{"IRX","^IRX"},{"FVX","^FVX"},{"TYX","^TYX"},{"GDAXI","^GDAXI"},
  {"GC","GC=F"},{"SI","SI=F"},{"CL","CL=F"},{"NG","NG=F"},{"HG","HG=F"},{"BZ","BZ=F"},
};

// Instrument exchange (or index symbol) -> the calendar it trades by.
const std::pair<const char *, const char *> kVenues[] = {
  {"NASDAQ","NASDAQ"},{"NYSE","NYSE"},{"NYSE Arca","NYSE"},{"CBOE","NYSE"},{"BME","BME"},{"Euronext Paris","EPA"},
  {"Euronext Amsterdam","AEX"},{"XETRA","XETRA"},{"LSE","LSE"},{"SIX","SIX"},{"TWSE","TWSE"},{"KRX","KRX"},
  {"HKEX","HKEX"},{"ASX","ASX"},{"B3","B3"},{"BMV","BMV"},
  {"^IBEX","BME"},{"^GDAXI","XETRA"},{"^FCHI","EPA"},{"^FTSE","LSE"},{"^BVSP","B3"},{"^MXX","BMV"},
};
// clang-format on

std::string upper(std::string_view s) {
  std::string out(s);
  // The parameter is unsigned char because toupper is undefined for negative values, which the
  // bytes of accented UTF-8 letters would be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

// Formats a day number as a UTC date: day 0 gives 1970-01-01. It uses gmtime_r because gmtime
// shares one static buffer between threads.
std::string date_of(int64_t day) {
  std::time_t t = static_cast<std::time_t>(day * kDay);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Day 3 gives (3 + 4) % 7 = 0, which is Sunday 1970-01-04. The formula needs day to be at least
// -4, since % keeps the sign of a negative sum.
int weekday(int64_t day) { return static_cast<int>((day + 4) % 7); }  // 1970-01-01 was a Thursday; 0 = Sunday

// Currencies quote to the pip's tenth (five decimals, three for yen-like rates); the rest in cents.
double round_price(const Instrument &inst, double p) {
  // The number of decimals depends on the size of p: 155.1234 in FOREX becomes 155.123, while
  // elsewhere 0.55123 becomes 0.5512 and 0.00123456 becomes 0.001235. A difference between two
  // prices is therefore rounded by its own size, not by that of the prices.
  double scale = inst.type == "FOREX" ? (p >= 20 ? 1000 : 100000) : p >= 1 ? 100 : p >= 0.01 ? 10000 : 1000000;
  return std::round(p * scale) / scale;
}

}  // namespace

// Values go out as they stand, since quote() has already rounded them. The keys are not the member
// names: prev_close, for example, is sent as previousClose. The time is in seconds since the
// epoch.
nlohmann::json Quote::to_json() const {
  return {{"symbol", symbol},
          {"price", price},
          {"previousClose", prev_close},
          {"open", open},
          {"high", high},
          {"low", low},
          {"volume", volume},
          {"change", change},
          {"changePercent", change_pct},
          {"week52High", week52_high},
          {"week52Low", week52_low},
          {"avgVolume", avg_volume},
          {"marketOpen", market_open},
          {"time", time}};
}

// Works in a fixed order: first the instruments with their own symbols, then the alias table, then
// aliases derived from the crypto and currency symbols. Later steps do not replace a name that is
// already taken, so a real symbol wins over an alias.
MarketModel::MarketModel(uint64_t seed) : seed_(seed) {
  for (const auto &r : kRows) {
    // Converts the table's units: a vol_pct of 1.6 becomes a daily volatility of 0.016, and a
    // volume_m of 55 becomes 55,000,000. The values must follow the member order of Instrument.
    Instrument i{r.symbol, r.name, r.short_name, r.type,  r.sector,          r.exchange,       r.currency,
                 r.region, r.etf,  r.index,      r.price, r.vol_pct / 100.0, r.volume_m * 1e6, {}};
    std::string kw = r.keywords;
    // Splits at the bars and drops empty pieces, so an empty string yields no keywords. For
    // "alphabet|google" the first bar is at 8, which gives "alphabet"; the search then resumes at
    // 9, finds no further bar and takes "google" up to the end.
    for (size_t start = 0; start < kw.size();) {
      auto bar = kw.find('|', start);
      if (bar == std::string::npos) bar = kw.size();
      if (bar > start) i.keywords.push_back(kw.substr(start, bar - start));
      start = bar + 1;
    }
    if (i.type == "STOCK") {
      // Indexes have "INDEX" as their exchange, which says nothing about trading hours. US ones
      // therefore follow NYSE and the others are looked up by symbol, so ^GDAXI gets the XETRA
      // calendar. ^MERV has no entry in kVenues and falls to the default hours in session().
      std::string key = i.index && i.region != "US" ? i.symbol : i.index ? "NYSE" : i.exchange;
      for (const auto &[from, code] : kVenues)
        if (key == from) i.venue = calendar_.find(code);
    }
    // The current size is the position the instrument is about to take, so this has to come before
    // push_back, and also before i is moved from. Positions are stored instead of pointers because
    // the vector reallocates while it grows.
    by_key_[upper(i.symbol)] = instruments_.size();
    instruments_.push_back(std::move(i));
  }
  // Adds a second name for a known symbol. An unknown target is ignored, and emplace leaves an
  // existing key alone. Both strings have to be in upper case already: the index holds upper-case
  // keys and find() raises only what the caller passes to it.
  auto alias = [&](const std::string &key, const std::string &symbol) {
    auto it = by_key_.find(symbol);
    if (it != by_key_.end()) by_key_.emplace(key, it->second);
  };
  for (const auto &[a, s] : kAliases) alias(a, s);
  for (const auto &i : instruments_) {
    if (i.type == "CRYPTO") {
      // BTC-USD yields BTC, BTCUSD, BTC/USD, BTC-USDT and BTCUSDT, which all lead to the same
      // instrument.
      auto base = i.symbol.substr(0, i.symbol.find('-'));
      alias(base, i.symbol);
      alias(base + "USD", i.symbol);
      alias(base + "/USD", i.symbol);
      alias(base + "-USDT", i.symbol);
      alias(base + "USDT", i.symbol);
    } else if (i.type == "FOREX") {
      // Relies on currency symbols starting with two three-letter codes: EURUSD=X gives EURUSD and
      // EUR/USD.
      auto pair = i.symbol.substr(0, 6);
      alias(pair, i.symbol);
      alias(pair.substr(0, 3) + "/" + pair.substr(3), i.symbol);
    }
  }
}

// Ignores case and one leading dollar sign, so "$aapl" finds AAPL. Returns null for an unknown
// name. The pointer leads into instruments_, and close_of() and year_stats() work out a cache key
// from that address, so callers must pass on this object and not a copy of it.
const Instrument *MarketModel::find(std::string_view symbol) const {
  auto key = upper(symbol);
  if (!key.empty() && key[0] == '$') key.erase(0, 1);
  auto it = by_key_.find(key);
  return it == by_key_.end() ? nullptr : &instruments_[it->second];
}

// Returns a normally distributed number with mean 0 and deviation 1 that is always the same for
// one seed, symbol, day and salt. It feeds two hashes into the Box-Muller formula. Each use has
// its own salt: 0 for closes, 2 for opening gaps, 6 to 8 for volumes, 11 to 14 for the path within
// a day. Sharing a salt would tie two of these together.
double MarketModel::gauss(const Instrument &inst, int64_t day, int salt) const {
  char buf[64];
  // n is the length the text would need, not what was written, so it must stay below the buffer
  // size or the view would run past the end. Symbols of up to 30 characters fit with the longest
  // possible day and salt.
  int n = std::snprintf(buf, sizeof buf, "%s#%lld#%d", inst.symbol.c_str(), static_cast<long long>(day), salt);
  uint64_t h = crypto::hash64(seed_, std::string_view(buf, n));
  // The shift leaves 53 bits, as many as a double holds exactly, and the divisor is 2 to the power
  // 53. Adding a half keeps u1 above zero, where the logarithm would be infinite.
  double u1 = ((h >> 11) + 0.5) / 9007199254740992.0;  // (0,1)
  // The same text is hashed under a changed seed to get a second number that does not follow the
  // first.
  double u2 =
      ((crypto::hash64(seed_ ^ 0x9e3779b97f4a7c15ULL, std::string_view(buf, n)) >> 11) + 0.5) / 9007199254740992.0;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * kPi * u2);
}

// Gives the opening and closing times as seconds from the UTC midnight of the day. Crypto,
// currencies and commodities run from midnight to midnight. It does not tell whether the market
// trades on that day at all; trades_on() does.
void MarketModel::session(const Instrument &inst, int64_t day, int64_t &open_s, int64_t &close_s) const {
  open_s = 0;
  close_s = kDay;
  if (inst.type != "STOCK") return;
  if (inst.venue) return calendar_.session(*inst.venue, day, open_s, close_s);
  open_s = 13 * 3600;  // a market without a calendar of its own (Buenos Aires)
  close_s = 20 * 3600;
}

// Crypto trades daily and venues follow their calendar. What remains, such as currencies,
// commodities and ^MERV, trades Monday to Friday with no holidays.
bool MarketModel::trades_on(const Instrument &inst, int64_t day) const {
  if (inst.type == "CRYPTO") return true;
  if (inst.venue) return calendar_.trades_on(*inst.venue, day);
  int wd = weekday(day);
  return wd != 0 && wd != 6;
}

int64_t MarketModel::previous_trading_day(const Instrument &inst, int64_t day) const {
  // The step comes before the test, so the result is strictly earlier than the given day. For a
  // currency, Monday 1970-01-05 (day 4) passes over days 3 and 2 and gives Friday, day 1. The loop
  // has no limit and relies on the calendar having an earlier trading day.
  do --day;
  while (!trades_on(inst, day));
  return day;
}

// Finds the trading day whose session is running or was the last to start. Before Monday's
// opening, or at the weekend, an instrument that trades Monday to Friday therefore still reports
// Friday.
int64_t MarketModel::current_day(const Instrument &inst, int64_t now) const {
  int64_t day = now / kDay, open_s, close_s;
  // Tomorrow's session can only have begun already if its opening offset is negative, meaning that
  // the venue opens before UTC midnight. Without this check the first hours of such a session
  // would be counted to the day before.
  if (trades_on(inst, day + 1)) {
    session(inst, day + 1, open_s, close_s);
    if (now >= (day + 1) * kDay + open_s) return day + 1;
  }
  session(inst, day, open_s, close_s);
  if (!trades_on(inst, day) || now < day * kDay + open_s) day = previous_trading_day(inst, day);
  return day;
}

// This and closing_price() round the model's raw values and do not look at the clock. A closing
// price is returned even for a session that is still running or has yet to start, so callers must
// check the time where that matters.
double MarketModel::opening_price(const Instrument &inst, int64_t day) const {
  return round_price(inst, open_of(inst, day));
}
double MarketModel::closing_price(const Instrument &inst, int64_t day) const {
  return round_price(inst, close_of(inst, day));
}

bool MarketModel::open_at(const Instrument &inst, int64_t t) const {
  int64_t day = current_day(inst, t), open_s, close_s;
  session(inst, day, open_s, close_s);
  // The opening second counts as open and the closing second as closed. For crypto the day has no
  // gap, so the result is true at any hour.
  return t >= day * kDay + open_s && t < day * kDay + close_s;
}

// A frozen_ value of zero means that the real clock is used. The field is read once into t, so
// that the value tested is also the value returned.
int64_t MarketModel::now() const {
  int64_t t = frozen_;
  return t ? t : static_cast<int64_t>(std::time(nullptr));
}

// Returns the unrounded close of a full session, from the cache if possible. The key puts the
// instrument's position above bit 40 and the day below it, so two pairs cannot collide while days
// are not negative and stay under 2 to the power 40.
double MarketModel::close_of(const Instrument &inst, int64_t day) const {
  uint64_t key = (static_cast<uint64_t>(&inst - instruments_.data()) << 40) ^ static_cast<uint64_t>(day);
  {
    std::lock_guard lock(cache_mutex_);
    auto it = close_cache_.find(key);
    if (it != close_cache_.end()) return it->second;
  }
  // The lock is not held while computing. Two threads may work out the same close at once, but
  // they get the same number, so it does not matter whose result is stored last.
  double sum = 0;
  // The window counts calendar days, weekends included. Moving on one day adds one draw and drops
  // one, while going from Friday to Monday swaps three, which makes moves over a weekend larger.
  for (int i = 0; i < kWindow; ++i) sum += gauss(inst, day - i, 0);
  uint64_t h = crypto::hash64(seed_, inst.symbol);
  // Each symbol gets a slow wave of its own: a period of 180 to 399 days and a starting phase from
  // 0 to 6.282, just under a full turn.
  double period = 180 + static_cast<double>(h % 220);
  double phase = static_cast<double>((h >> 16) % 6283) / 1000.0;
  // The wave reaches four daily volatilities at most: for a volatility of 0.016 that is 0.064, or
  // about 6.4 percent either way.
  double cycle = inst.daily_vol * 4.0 * std::sin(2 * kPi * static_cast<double>(day) / period + phase);
  // From one day to the next the sum changes by the difference of two independent draws, which has
  // variance 2. Dividing by the root of 2 brings the daily move back to daily_vol. As the window
  // is finite, prices swing around base_price and do not wander off, and exp keeps them positive.
  double close = inst.base_price * std::exp(inst.daily_vol / std::sqrt(2.0) * sum + cycle);
  std::lock_guard lock(cache_mutex_);
  // Emptying the whole cache keeps memory bounded and costs only time, because a close that was
  // dropped is computed again with the same value.
  if (close_cache_.size() > 500000) close_cache_.clear();
  close_cache_[key] = close;
  return close;
}

// The open is the previous session's close moved by an overnight gap with a quarter of the daily
// volatility. For 0.016 a typical gap is 0.004, or 0.4 percent.
double MarketModel::open_of(const Instrument &inst, int64_t day) const {
  return close_of(inst, previous_trading_day(inst, day)) * std::exp(inst.daily_vol * 0.25 * gauss(inst, day, 2));
}

// Gathers what is needed to price a moment within a session: the logarithms of the open and the
// full close, the volatility, and four draws that shape the path. The path is fixed by the day
// alone, so looking at it at different times shows the same curve.
MarketModel::DayPath MarketModel::day_path(const Instrument &inst, int64_t day) const {
  DayPath p{std::log(open_of(inst, day)), std::log(close_of(inst, day)), inst.daily_vol, {}};
  for (int k = 0; k < 4; ++k) p.z[k] = gauss(inst, day, 11 + k);
  return p;
}

// Maps a fraction of the session, 0 at the open and 1 at the close, to an unrounded price. Without
// the wiggle the path is a straight line in logarithms: from 100 to 121 it passes 110 halfway.
double MarketModel::DayPath::at(double f) const {
  f = std::clamp(f, 0.0, 1.0);
  double bridge = 0;  // a Brownian-bridge-like wiggle pinned at open and close
  // Each sine is zero at both ends, so the wiggle cannot shift the open or the close. Dividing by
  // k makes the faster waves smaller.
  for (int k = 1; k <= 4; ++k) bridge += z[k - 1] / k * std::sin(k * kPi * f);
  return std::exp(lo + (lc - lo) * f + vol * 0.35 * bridge);
}

// Builds the bar of one trading day as seen at the time now. Nothing later than now enters it:
// before the open it is flat with no volume, and after the close it is complete.
Bar MarketModel::bar_of(const Instrument &inst, int64_t day, int64_t now) const {
  int64_t open_s, close_s;
  session(inst, day, open_s, close_s);
  // The share of the session that has passed. With hours from 13:00 to 20:00, 14:45 gives 1.75 / 7
  // = 0.25. The closing time must lie after the opening time, or this would divide by zero.
  double fmax =
      std::clamp(static_cast<double>(now - (day * kDay + open_s)) / static_cast<double>(close_s - open_s), 0.0, 1.0);
  Bar b;
  // A daily bar is stamped with UTC midnight, not with the time the session opens.
  b.time = day * kDay;
  b.date = date_of(day);
  auto dp = day_path(inst, day);
  b.open = dp.at(0);
  b.close = dp.at(fmax);
  b.high = std::max(b.open, b.close);
  b.low = std::min(b.open, b.close);
  // High and low come from 23 evenly spaced points between the two ends, so they approximate the
  // extremes of the curve.
  for (int i = 1; i < 24; ++i) {
    double f = fmax * i / 24.0;
    double p = dp.at(f);
    b.high = std::max(b.high, p);
    b.low = std::min(b.low, p);
  }
  // Rounding waits until the extremes are known. It never reverses the order of two prices, so low
  // and high still enclose open and close.
  b.open = round_price(inst, b.open);
  b.close = round_price(inst, b.close);
  b.high = round_price(inst, b.high);
  b.low = round_price(inst, b.low);
  // Now and then a day trades several times its usual volume.
  double spike = gauss(inst, day, 7);
  // A draw above 1.6 turns up on roughly one day in eighteen. At that point the factor jumps to 2
  // and then grows with the draw: 2.0 gives 2 + 0.4 * 3 = 3.2.
  double surge = spike > 1.6 ? 2.0 + (spike - 1.6) * 3.0 : 1.0;
  // Scaling by fmax lets the volume build up evenly during the session. Instruments with a base
  // volume of zero, such as indexes and currencies, stay at zero.
  b.volume = std::round(inst.base_volume * surge * std::exp(0.3 * gauss(inst, day, 6)) * fmax);
  return b;
}

// Walks back from the current trading day and then reverses, so the oldest bar comes first. Only
// the last bar can be unfinished. The count must not be negative, since reserve would take it for
// a huge size and throw.
std::vector<Bar> MarketModel::daily_bars(const Instrument &inst, int count, int64_t now) const {
  int64_t day = current_day(inst, now);
  std::vector<Bar> bars;
  bars.reserve(count);
  for (int i = 0; i < count; ++i) {
    bars.push_back(bar_of(inst, day, now));
    day = previous_trading_day(inst, day);
  }
  std::reverse(bars.begin(), bars.end());
  return bars;
}

// Returns the bars that start between from and to, both included, oldest first. A step that is not
// positive, or a reversed range, gives an empty list; a step of zero would otherwise loop forever.
std::vector<Bar> MarketModel::intraday_bars(const Instrument &inst, int64_t from, int64_t to, int64_t step) const {
  std::vector<Bar> out;
  if (step <= 0 || to < from) return out;
  // One extra day on either side catches sessions that lie partly on a neighbouring UTC day.
  for (int64_t day = from / kDay - 1; day <= to / kDay + 1; ++day) {
    if (!trades_on(inst, day)) continue;
    int64_t open_s, close_s;
    session(inst, day, open_s, close_s);
    int64_t start = day * kDay + open_s, end = day * kDay + close_s;
    double len = static_cast<double>(end - start);
    auto dp = day_path(inst, day);
    auto frac = [&](int64_t t) { return std::clamp(static_cast<double>(t - start) / len, 0.0, 1.0); };
    // Bars are counted from the session's opening and not from the start of the range, so
    // different requests with the same step get the same bar times. With an opening at 13:00, a
    // step of an hour and a range from 13:30, the first bar is the one at 14:00.
    for (int64_t t = start; t < end && t <= to; t += step) {
      if (t < from) continue;
      // The last bar is cut at the close and at to, so a caller that passes the current time sees
      // no later prices. A bar that starts exactly at to has no length: it is flat with zero
      // volume.
      double f0 = frac(t), f1 = frac(std::min({t + step, end, to}));
      Bar b;
      b.time = t;
      // This is the UTC date of the bar's start, which can differ from the trading day when a
      // session opens before midnight.
      b.date = date_of(t / kDay);
      b.open = dp.at(f0);
      b.close = dp.at(f1);
      b.high = std::max(b.open, b.close);
      b.low = std::min(b.open, b.close);
      for (int i = 1; i < 6; ++i) {
        double p = dp.at(f0 + (f1 - f0) * i / 6.0);
        b.high = std::max(b.high, p);
        b.low = std::min(b.low, p);
      }
      b.open = round_price(inst, b.open);
      b.close = round_price(inst, b.close);
      b.high = round_price(inst, b.high);
      b.low = round_price(inst, b.low);
      // Busier at the open and the close of a session.
      double mid = (f0 + f1) / 2, smile = 0.6 + 1.6 * (mid - 0.5) * (mid - 0.5) * 4;
      // The factor is 0.6 in the middle of the session and rises towards 0.6 + 1.6 = 2.2 at both
      // ends. The noise is keyed by the bar's start time in place of a day. Volume is drawn
      // separately from bar_of(), so the bars of a day need not add up to its daily volume.
      b.volume = std::round(inst.base_volume * (f1 - f0) * smile * std::exp(0.25 * gauss(inst, t, 8)));
      out.push_back(b);
    }
  }
  return out;
}

// While the market is open this is the price at t; otherwise it is the close of the last session.
// One bar is requested, so back() has an element to return.
double MarketModel::price_at(const Instrument &inst, int64_t t) const {
  auto bars = daily_bars(inst, 1, t);
  return bars.back().close;
}

// Summarises the 251 sessions before the given day and leaves that day out. Finished sessions do
// not change, so the cached result holds however far the day itself has got; quote() adds the
// running session.
MarketModel::YearStats MarketModel::year_stats(const Instrument &inst, int64_t day) const {
  uint64_t key = (static_cast<uint64_t>(&inst - instruments_.data()) << 40) ^ static_cast<uint64_t>(day);
  {
    std::lock_guard lock(cache_mutex_);
    auto it = stats_cache_.find(key);
    if (it != stats_cache_.end()) return it->second;
  }
  YearStats s{0, 0, 0, 0};
  double volume = 0;
  int64_t d = day;
  for (int i = 0; i < 251; ++i) {
    d = previous_trading_day(inst, d);
    // With the largest possible time the elapsed share is clamped to 1. The subtraction in
    // bar_of() cannot overflow, because the start of the session is a positive number.
    Bar b = bar_of(inst, d, INT64_MAX);  // a finished session
    // The first session visited is the latest one, so its close is the previous close. It also
    // sets the starting high and low, as the zeros from above would keep the low at zero.
    if (i == 0) s = {b.close, b.high, b.low, 0};
    s.high = std::max(s.high, b.high);
    s.low = std::min(s.low, b.low);
    // Only the 30 most recent sessions count towards the average volume, which matches the divisor
    // after the loop.
    if (i < 30) volume += b.volume;
  }
  s.avg_volume = std::round(volume / 30);
  std::lock_guard lock(cache_mutex_);
  if (stats_cache_.size() > 100000) stats_cache_.clear();
  stats_cache_[key] = s;
  return s;
}

// Combines the current session up to now with the cached figures of the sessions before it. When
// the market is closed, the prices are those of the last session, while the time is still the
// moment of asking.
Quote MarketModel::quote(const Instrument &inst, int64_t now) const {
  int64_t day = current_day(inst, now);
  const Bar today = bar_of(inst, day, now);
  const YearStats year = year_stats(inst, day);
  Quote q;
  q.symbol = inst.symbol;
  q.price = today.close;
  q.prev_close = year.prev_close;
  q.open = today.open;
  q.high = today.high;
  q.low = today.low;
  q.volume = today.volume;
  // Both prices are rounded already, but their difference can carry a tiny binary error, so it is
  // rounded again.
  q.change = round_price(inst, q.price - q.prev_close);
  // Multiplying by 10000 and dividing by 100 leaves two decimals of a percentage: from 190 to
  // 193.8 the ratio is 0.02, which becomes 200 and then 2. A previous close of zero gives 0
  // instead of a division by zero.
  q.change_pct = q.prev_close ? std::round((q.price - q.prev_close) / q.prev_close * 10000) / 100 : 0;
  // The yearly range excludes the current session, so a new high or low made today has to be
  // merged in here.
  q.week52_high = std::max({year.high, today.high, today.close});
  q.week52_low = std::min({year.low, today.low, today.close});
  q.avg_volume = year.avg_volume;
  q.market_open = open_at(inst, now);
  q.time = now;
  return q;
}

nlohmann::json MarketModel::market_config() const {
  using nlohmann::json;
  // The regions are created up front so that one without stocks would still be sent as an empty
  // list.
  json regional = {{"EU", json::array()}, {"ASIA", json::array()}, {"LATAM", json::array()}};
  json exchanges = json::array();
  std::vector<std::string> seen;
  for (const auto &i : instruments_) {
    if (i.type == "STOCK" && !i.index && i.region != "US")
      regional[i.region].push_back({{"symbol", i.symbol},
                                    {"name", i.name},
                                    {"shortName", i.short_name},
                                    {"exchange", i.exchange},
                                    {"currency", i.currency}});
    // An exchange is listed once, in table order, with the region and currency of the first
    // instrument found there. US exchanges are included here, unlike in the regional lists.
    if (i.type == "STOCK" && !i.index && std::find(seen.begin(), seen.end(), i.exchange) == seen.end()) {
      seen.push_back(i.exchange);
      exchanges.push_back({{"code", i.exchange}, {"region", i.region}, {"currency", i.currency}});
    }
  }
  // The default tickers are typed in by hand and not checked against the instrument table, so
  // removing or renaming a row means updating them too. In nlohmann::json a brace list made up
  // only of pairs that begin with a string becomes an object, and other lists become arrays.
  return {
      {"markets", {"US", "EU", "ASIA", "LATAM"}},
      {"defaultTickers",
       {{"US", {"AAPL", "MSFT", "NVDA", "TSLA", "AMZN", "GOOGL", "META", "NFLX"}},
        {"EU", {"SAP.XETRA", "ASML.AS", "MC.PA", "SHEL.LSE", "IBE.MC", "NESN.SW"}},
        {"ASIA", {"0700.HK", "9988.HK", "005930.KO", "BHP.AU"}},
        {"LATAM", {"PETR4.SA", "VALE", "WALMEX.MX"}}}},
      {"regionalStocks", regional},
      {"exchanges", exchanges},
      {"currencies", {"USD", "EUR", "GBP", "CHF", "JPY", "HKD", "TWD", "KRW", "AUD", "BRL", "MXN", "CAD"}},
      {"realTimeSources",
       {{"US", "model"}, {"EU", "model"}, {"ASIA", "model"}, {"LATAM", "model"}, {"CRYPTO", "model"}}},
  };
}

}  // namespace veko::dev
