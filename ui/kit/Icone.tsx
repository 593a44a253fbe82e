import type { CSSProperties } from 'react';

/** A pictogram from "icones/<nom>.svg", drawn in the current text colour. */
export function Icone({ nom, taille }: { nom: string; taille?: 'petite' | 'grande' }) {
  // Set inline so that the address resolves against the page, not the style sheet.
  const image = `url("icones/${nom}.svg")`;
  const style: CSSProperties = { maskImage: image, WebkitMaskImage: image };
  const classe = taille ? `icone icone-${taille}` : 'icone';
  return <span className={classe} style={style} aria-hidden="true" />;
}
