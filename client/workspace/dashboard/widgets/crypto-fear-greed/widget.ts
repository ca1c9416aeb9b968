import { defineWidget } from '../define';

export default defineWidget({
  id: 'crypto-fear-greed',
  title: { en: 'Crypto Fear & Greed' },
  short: { en: 'Fear & greed', es: 'Fear & greed' },
  at: [9, 51],
  size: [3, 5],
  min: [2, 5],
  refresh: 'on-show',
  aiMenu: 'crypto',
});
