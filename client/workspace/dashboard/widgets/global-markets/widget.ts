import { defineWidget } from '../define';
import { globalMarketsTexts } from './texts';

export default defineWidget({
  id: 'global-markets',
  title: { en: 'Global Markets' },
  short: { en: 'Global sessions', es: 'Sesiones globales' },
  at: [0, 19],
  size: [4, 6],
  min: [3, 5],
  refresh: { kind: 'custom', note: 'calendar daily, clock 1 s' },
  shippedIn: '2026-05-14',
  texts: globalMarketsTexts,
  body: () => import('./body'),
});
