// Keeps one widget's failure inside its own frame: the others keep working, and "Retry" draws
// only this body again.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { AlertTriangle } from 'lucide-react';
import { translate } from '../../../core/i18n';
import { reportError } from '../../../core/reporting';
import { openExternal } from '../../../core/shell/opener';
import { cutWithEllipsis, failureMessage, failureStack, reportUrl } from './crash';

interface Props {
  /** The widget title (or an inner part's name) used in the texts and the log line. */
  name: string;
  children: ReactNode;
}

interface State {
  failed: boolean;
  error: unknown;
  componentStack: string;
}

export class CrashFrame extends Component<Props, State> {
  override state: State = { failed: false, error: null, componentStack: '' };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { failed: true, error };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    const componentStack = info.componentStack ?? '';
    this.setState({ componentStack });
    console.error(`[WidgetErrorBoundary] Widget "${this.props.name}" crashed:`, error, componentStack);
    reportError(error, { tags: { feature: 'dashboard', widget: this.props.name }, contexts: { react: { componentStack } } });
  }

  private retry = () => this.setState({ failed: false, error: null, componentStack: '' });

  private report = () => {
    const { error, componentStack } = this.state;
    void openExternal(
      reportUrl({
        title: this.props.name,
        message: error === null || error === undefined ? '' : failureMessage(error),
        stack: failureStack(error),
        componentStack,
        userAgent: typeof navigator !== 'undefined' ? navigator.userAgent : '',
      }),
    );
  };

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    const { error } = this.state;
    const message = error === null || error === undefined ? '' : failureMessage(error);
    return (
      <div className="vk-crash" role="alert">
        <AlertTriangle className="vk-crash-icon" aria-hidden="true" size={20} />
        <p className="vk-crash-title">{translate('dashGrid.crash.title', { title: this.props.name })}</p>
        <p className="vk-crash-message">{message ? cutWithEllipsis(message, 200) : translate('dashGrid.crash.unknown')}</p>
        <div className="vk-crash-actions">
          <button type="button" className="vk-button" onClick={this.retry}>
            {translate('dashGrid.crash.retry')}
          </button>
          <button type="button" className="vk-button vk-button-quiet" onClick={this.report}>
            {translate('dashGrid.crash.report')}
          </button>
        </div>
      </div>
    );
  }
}
