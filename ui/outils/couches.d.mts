export interface Couche {
  couche: string;
  unite: string;
  pur: boolean;
}
export function couche(fichier: string): Couche | null;
export function faute(de: string, vers: string): string | null;
export function graphe(): Map<string, string[]>;
export function cycles(aretes: Map<string, string[]>): string[][];
