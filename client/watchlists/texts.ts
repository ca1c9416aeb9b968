// Watchlist texts that follow the interface language: the quick-add dialog.
import type { BilingualTexts } from '../core/i18n/types';

const en = {
  quickAdd: {
    title: 'Add to watchlist',
    placeholder: 'AAPL, BTC-USD, GC=F…',
    add: 'Add',
    cancel: 'Cancel',
    hint: 'Symbol is added to your active watchlist group.',
    symbol: 'Symbol',
  },
};

export const watchlistTexts: BilingualTexts<typeof en> = {
  en,
  es: {
    quickAdd: {
      title: 'Añadir a la watchlist',
      placeholder: 'AAPL, BTC-USD, GC=F…',
      add: 'Añadir',
      cancel: 'Cancelar',
      hint: 'El símbolo se añade a tu grupo activo.',
      symbol: 'Símbolo',
    },
  },
};
