import type { BilingualTexts } from '../../../../core/i18n/types';

const en = {
  loading: 'Loading sectors...',
  market: 'Mkt {value}',
  sector: 'Sector',
};

export const sectorsTexts: BilingualTexts<typeof en> = { en, es: en };
