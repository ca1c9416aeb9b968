import type { BilingualTexts } from '../../../../core/i18n/types';

const en = {
  loading: 'Loading…',
  unavailable: 'Markets data unavailable',
  regions: 'Regions',
  exchanges: 'Exchanges',
  regionsView: 'Regions view',
  exchangesGrid: 'Exchanges grid',
  hide: 'Hide from top bar',
  show: 'Show in top bar',
  mode: 'View',
};

export const globalMarketsTexts: BilingualTexts<typeof en> = {
  en,
  es: { ...en, hide: 'Ocultar de la barra superior', show: 'Mostrar en la barra superior', mode: 'Vista' },
};
