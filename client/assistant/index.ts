// What other features may use of the assistant: the chat, the pins and the answer charts
// (those load on first use).
export { chatStore } from './instance';
export { PinStore } from './pins/pinStore';
export { PriceChartView } from './charts';
