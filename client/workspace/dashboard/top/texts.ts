// Texts of the market status bar, the ticker tape and the price widgets. Where the product has
// no Spanish wording (status labels, widget captions) the Spanish table repeats the English.
import { registerTexts } from '../../../core/i18n';
import type { BilingualTexts } from '../../../core/i18n/types';

const shared = {
  status: {
    open: 'Open',
    pre: 'Pre-market',
    after: 'After-hours',
    closed: 'Closed',
    holiday: 'Closed · {name}',
    holidayName: 'Holiday',
  },
  countdown: {
    now: 'now',
    barCloses: 'closes {t}',
    barOpens: 'opens {t}',
    closesIn: 'Closes in {t}',
    opensIn: 'Opens in {t}',
  },
  indices: {
    vixGauge: 'VIX Gauge',
    extremeGreed: 'Extreme Greed',
    greed: 'Greed',
    neutral: 'Neutral',
    fear: 'Fear',
    extremeFear: 'Extreme Fear',
    ratio: 'VIX/VIX3M: {ratio}',
    contango: 'Contango',
    backwardation: 'Backwardation',
    flat: 'Flat',
    volume: 'Vol: {volume} (Avg: {average})',
    week52: '52W {low}',
  },
  stocks: {
    all: 'All',
    US: 'US',
    EU: 'Europe',
    ASIA: 'Asia',
    LATAM: 'LATAM',
    noData: 'No data available for {region}.',
  },
  commodities: { commodities: 'Commodities', forex: 'Forex' },
  sectors: {
    loading: 'Loading sectors...',
    market: 'Mkt {value}',
    sector: 'Sector',
  },
  global: {
    loading: 'Loading…',
    unavailable: 'Markets data unavailable',
    regions: 'Regions',
    exchanges: 'Exchanges',
    regionsView: 'Regions view',
    exchangesGrid: 'Exchanges grid',
  },
};

const en = {
  markets: {
    ...shared,
    region: { US: 'United States', EU: 'Europe', AS: 'Asia', LA: 'Latin America' },
    bar: {
      label: 'Market status',
      loading: 'Loading markets…',
      visible: 'Visible markets',
    },
    tape: { label: 'Ticker tape' },
    global: {
      ...shared.global,
      hide: 'Hide from top bar',
      show: 'Show in top bar',
      mode: 'View',
    },
    stocks: { ...shared.stocks, tabs: 'Regions' },
  },
};

const es: BilingualTexts<typeof en>['es'] = {
  markets: {
    ...shared,
    region: { US: 'Estados Unidos', EU: 'Europa', AS: 'Asia', LA: 'Latinoamérica' },
    bar: {
      label: 'Estado de los mercados',
      loading: 'Cargando mercados…',
      visible: 'Mercados visibles',
    },
    tape: { label: 'Cinta de cotizaciones' },
    global: {
      ...shared.global,
      hide: 'Ocultar de la barra superior',
      show: 'Mostrar en la barra superior',
      mode: 'Vista',
    },
    stocks: { ...shared.stocks, tabs: 'Regiones' },
  },
};

export const marketsTexts: BilingualTexts<typeof en> = { en, es };

registerTexts('markets', marketsTexts);
