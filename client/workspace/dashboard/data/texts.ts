// Texts of the dashboard's shared as-of stamp, in both languages.
import type { BilingualTexts } from '../../../core/i18n/types';

const en = {
  asOf: {
    marketClosed: 'Market closed',
    updated: 'Updated {age}',
  },
};

const es = {
  asOf: {
    marketClosed: 'Mercado cerrado',
    updated: 'Actualizado {age}',
  },
};

export const dashboardDataTexts: BilingualTexts<typeof en> = { en, es };
