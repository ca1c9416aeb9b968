import type { BilingualTexts } from '../../../../core/i18n/types';

const en = {
  all: 'All',
  US: 'US',
  EU: 'Europe',
  ASIA: 'Asia',
  LATAM: 'LATAM',
  noData: 'No data available for {region}.',
  tabs: 'Regions',
};

export const stocksTexts: BilingualTexts<typeof en> = { en, es: { ...en, tabs: 'Regiones' } };
