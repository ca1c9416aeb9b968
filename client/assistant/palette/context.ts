// The palette's actions wired to the program: the layout store, the chat store and the
// application events that reach the features without a direct dependency.
import { sendAppEvent } from '../../core/events/appEvents';
import { LayoutStore } from '../../workspace/layoutStore';
import { desk } from '../../workspace/workspaces/instance';
import { chatStore } from '../instance';
import type { PaletteContext } from './types';

const layout = () => LayoutStore.getState();

function openDashboard(): void {
  layout().openDashboardTab();
}

export function createPaletteContext(): PaletteContext {
  return {
    openAsset(asset, section) {
      layout().openAssetTab({ symbol: asset.symbol, name: asset.name, type: asset.type });
      if (section) sendAppEvent('veko:focus-asset-section', { symbol: asset.symbol, section });
    },
    openDashboard,
    openPortfolio: () => layout().openPortfolioTab(),
    openEarnings: () => layout().openEarningsCalendarTab(),
    openSettings: () => layout().openSettingsTab(),
    openStatus: () => layout().openStatusTab(),
    openEconomicCalendar: () => layout().openEarningsCalendarTab(),
    openWorldEquityIndex() {
      openDashboard();
      sendAppEvent('veko:focus-dashboard-view', { view: 'world-equity-index' });
    },
    sendChat(text, agent) {
      if (layout().chatCollapsed) layout().toggleChat();
      const chat = chatStore.getState();
      if (agent) chat.setPendingForceAgent(agent);
      return chat.sendMessage(text);
    },
    setPersona: (persona) => sendAppEvent('veko:set-chat-persona', { persona }),
    focusWidget(widget, extra) {
      openDashboard();
      sendAppEvent('veko:focus-widget', { widget, ...extra });
    },
    switchWorkspaceByName: (name) => sendAppEvent('veko:switch-workspace', { name }),
    openCreateWorkspace: () => sendAppEvent('veko:open-create-workspace'),
    memoryForget(request) {
      layout().openSettingsTab();
      sendAppEvent('veko:memory-forget', request);
    },
    openInsiderHistory(name) {
      openDashboard();
      sendAppEvent('veko:open-insider-history', { name });
    },
    openTemplates() {
      openDashboard();
      sendAppEvent('veko:open-template-picker');
    },
    showWidget(id) {
      openDashboard();
      sendAppEvent('veko:scroll-to-widget', { id });
    },
    activatePanel(id) {
      const docking = layout().docking;
      if (docking?.has(id)) docking.activate(id);
    },
    applyTemplate(id) {
      openDashboard();
      // An id the catalogue lacks lets the user pick one.
      if (!desk.applyDashboardTemplate(id, { createWorkspace: false, seedWatchlistIfEmpty: true })) sendAppEvent('veko:open-template-picker');
    },
  };
}
