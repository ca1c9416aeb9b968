// Texts of the market status bar and the ticker tape. Where the product has no Spanish
// wording (status labels) the Spanish table repeats the English.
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
  },
};

export const marketsTexts: BilingualTexts<typeof en> = { en, es };

registerTexts('markets', marketsTexts);
