// The frame every company section draws in: a title row (title, subtitle, the analysis split
// button) above the body.
import { useId, type ReactNode } from 'react';
import { AnalyzeSplitButton } from '../../analysis/AnalyzeSplitButton';
import type { TabAsset } from '../../asset/types';
import './stock.css';

export interface SectionFrameProps {
  title: string;
  subtitle?: string;
  meta?: ReactNode;
  asset: TabAsset;
  /** Section identifier of the analysis split button, when the section has one. */
  button?: string;
  className?: string;
  children: ReactNode;
}

export function SectionFrame({ title, subtitle, meta, asset, button, className, children }: SectionFrameProps) {
  const id = useId();
  return (
    <section className={`vs-section${className ? ` ${className}` : ''}`} aria-labelledby={id}>
      <div className="vs-title-row">
        <h3 id={id} className="vs-title">
          {title}
        </h3>
        {subtitle && <span className="vs-subtitle">{subtitle}</span>}
        <span className="vs-spacer" />
        {meta && <span className="vs-meta">{meta}</span>}
        {button && <AnalyzeSplitButton asset={asset} section={button} />}
      </div>
      {children}
    </section>
  );
}
