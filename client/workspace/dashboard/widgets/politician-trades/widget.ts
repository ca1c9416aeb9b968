import { defineWidget } from '../define';

export default defineWidget({
  id: 'politician-trades',
  title: { en: 'Politician Trades' },
  short: { en: 'Congress trades', es: 'Políticos' },
  at: [0, 43],
  size: [3, 7],
  min: [2, 5],
  refresh: { kind: 'custom', note: 'full refresh, else once on showing' },
  aiMenu: 'flow',
});
