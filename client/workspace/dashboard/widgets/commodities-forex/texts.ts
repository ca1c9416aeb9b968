import type { BilingualTexts } from '../../../../core/i18n/types';

const en = { commodities: 'Commodities', forex: 'Forex' };

export const commoditiesForexTexts: BilingualTexts<typeof en> = { en, es: en };
