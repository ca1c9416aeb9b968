import { defineWidget } from '../define';

export default defineWidget({
  id: 'short-volume',
  title: { en: 'FINRA Short Volume' },
  short: { en: 'Short volume', es: 'Volumen en corto' },
  at: [0, 76],
  size: [6, 8],
  min: [3, 6],
  refresh: { kind: 'custom', note: 'on symbol change' },
  aiMenu: 'short-flow',
});
