// The pin toggle in a tool step's detail: the step's raw output as a dashboard widget.
import { useStore } from 'zustand';
import { showToast } from '../../core/events/appEvents';
import { translate } from '../../core/i18n';
import { PinStore } from '../pins/pinStore';
import { cleanedLabel } from '../toolDisplay';
import type { ToolStep } from '../types';
import { toolOutputPin } from './model';

/** Pins a tool step's raw output as a dashboard widget, when it holds data a widget can show. */
export function ToolPinToggle({ step }: { step: ToolStep }) {
  const tool = step.tool ?? '';
  const source = step.toolCallId ? { messageId: step.toolCallId, toolName: tool || undefined } : null;
  const pin = useStore(PinStore, (s) => (source ? s.findPin(source.messageId, source.toolName) : undefined));
  const output = source ? toolOutputPin(step.output_preview) : null;
  if (!pin && !output) {
    return (
      <button type="button" className="vc-link-button" disabled title="Generic outputs cannot be pinned yet">
        Open as widget
      </button>
    );
  }
  const toggle = () => {
    if (!source) return;
    const store = PinStore.getState();
    if (pin) {
      store.removePin(pin.id);
      showToast('info', translate('pins.unpinned', { title: tool }));
      return;
    }
    if (!output) return;
    const title = cleanedLabel(step) || tool;
    if (store.addPin({ title, kind: output.kind, payload: output.payload, sourceMessageId: source.messageId, sourceToolName: source.toolName })) {
      showToast('success', translate('pins.pinned', { title: tool }));
    } else if (store.hasPin(source.messageId, source.toolName)) {
      showToast('info', translate('pins.alreadyPinned', { title: tool }));
    }
  };
  return (
    <button
      type="button"
      className="vc-link-button"
      data-testid="tool-pin"
      title={pin ? 'Unpin this widget from dashboard' : 'Pin this output as a dashboard widget'}
      onClick={toggle}
    >
      {pin ? 'Unpin widget' : 'Open as widget'}
    </button>
  );
}
