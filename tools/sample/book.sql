-- The sample book used for the guide's pictures: a small joinery's received
-- and issued invoices of the autumn of 2026. Run by tools/screenshots.sh with
-- the sqlite3 shell against a book the program has just created, so that the
-- tables, indexes and summary triggers are the program's own. Amounts are in
-- ten-thousandths of a crown, dates are ISO text.
BEGIN;
INSERT INTO FDosle (Cislo, Dodavatel_odberatel, Specifikace, VariabilniSymbol, Celkem, Datum1, Datum2, Datum3, Poznamka) VALUES
 ('FD_2026001', 'Dřevo Šumava s.r.o.',        'Řezivo smrk, prkna 25 mm',               '2609114', 486520000, '2026-09-02', '2026-09-16', '2026-09-14', 'Zaplaceno převodem'),
 ('FD_2026002', 'Elektrárny Vltava a.s.',     'Elektřina - záloha září',                '7720419',  42000000, '2026-09-03', '2026-09-15', '2026-09-15', NULL),
 ('FD_2026003', 'Kování Hájek',               'Závěsy a úchytky ke kuchyni',            '260311',   68975000, '2026-09-07', '2026-09-21', '2026-09-18', NULL),
 ('FD_2026004', 'Nájmy Kolín s.r.o.',         'Nájem dílny - září',                     '100926',  180000000, '2026-09-01', '2026-09-10', '2026-09-09', NULL),
 ('FD_2026005', 'Lakovna Barvy Brno s.r.o.',  'Lak na dřevo, mořidla',                  '5512',     94710000, '2026-09-11', '2026-09-25', '2026-09-24', NULL),
 ('FD_2026006', 'Telekom Morava a.s.',        'Telefon a internet - září',              '3317850',  10990000, '2026-09-14', '2026-09-28', '2026-09-28', 'Inkaso'),
 ('FD_2026007', 'Autoservis Beneš',           'Oprava dodávky, výměna brzd',            '26147',   121480000, '2026-09-18', '2026-10-02', '2026-10-01', NULL),
 ('FD_2026008', 'Účetní kancelář Dvořáková',  'Vedení účetnictví - září',               '2609',     48400000, '2026-09-30', '2026-10-14', '2026-10-12', NULL),
 ('FD_2026009', 'Dřevo Šumava s.r.o.',        'Dubové hranoly, spárovka buk',           '2610042', 1235060000, '2026-10-01', '2026-10-15', '2026-10-15', 'Zaplaceno převodem'),
 ('FD_2026010', 'Elektrárny Vltava a.s.',     'Elektřina - záloha říjen',               '7720419',  42000000, '2026-10-02', '2026-10-15', '2026-10-15', NULL),
 ('FD_2026011', 'Nájmy Kolín s.r.o.',         'Nájem dílny - říjen',                    '101026',  180000000, '2026-10-01', '2026-10-10', '2026-10-08', NULL),
 ('FD_2026012', 'Nářadí Kučera',              'Kotoučová pila, pilové kotouče',         '4471',    256900000, '2026-10-06', '2026-10-20', '2026-10-19', 'Záruka 3 roky'),
 ('FD_2026013', 'Papírnictví U Radnice',      'Kancelářské potřeby',                    '881',       3645000, '2026-10-08', '2026-10-08', '2026-10-08', 'Hotově'),
 ('FD_2026014', 'Kování Hájek',               'Kování k vestavěné skříni',              '260377',   31250000, '2026-10-13', '2026-10-27', '2026-10-26', NULL),
 ('FD_2026015', 'Telekom Morava a.s.',        'Telefon a internet - říjen',             '3317850',  10990000, '2026-10-14', '2026-10-28', '2026-10-28', 'Inkaso'),
 ('FD_2026016', 'Lakovna Barvy Brno s.r.o.',  'Olej na pracovní desky',                 '5580',     27830000, '2026-10-20', '2026-11-03', '2026-11-02', NULL),
 ('FD_2026017', 'Účetní kancelář Dvořáková',  'Vedení účetnictví - říjen',              '2610',     48400000, '2026-10-31', '2026-11-14', '2026-11-12', NULL),
 ('FD_2026018', 'Nájmy Kolín s.r.o.',         'Nájem dílny - listopad',                 '101126',  180000000, '2026-11-02', '2026-11-10', '2026-11-10', NULL),
 ('FD_2026019', 'Elektrárny Vltava a.s.',     'Elektřina - záloha listopad',            '7720419',  42000000, '2026-11-02', '2026-11-16', '2026-11-16', NULL),
 ('FD_2026020', 'Dřevo Šumava s.r.o.',        'Překližka bříza 18 mm, 12 desek',        '2611087',  715880000, '2026-11-05', '2026-11-19', '2026-11-19', 'Zaplaceno převodem'),
 ('FD_2026021', 'Stavebniny Horák s.r.o.',    'Lepidlo, vruty, brusný papír',           '90412',    18742000, '2026-11-12', '2026-11-26', '2026-11-25', NULL),
 ('FD_2026022', 'Telekom Morava a.s.',        'Telefon a internet - listopad',          '3317850',  10990000, '2026-11-14', '2026-11-28', '2026-11-28', 'Inkaso'),
 ('FD_2026023', 'Autoservis Beneš',           'Přezutí pneumatik',                      '26201',     9800000, '2026-11-20', '2026-12-04', '2026-12-03', NULL),
 ('FD_2026024', 'Účetní kancelář Dvořáková',  'Vedení účetnictví - listopad',           '2611',     48400000, '2026-11-30', '2026-12-14', NULL, NULL),
 ('FD_2026025', 'Nájmy Kolín s.r.o.',         'Nájem dílny - prosinec',                 '101226',  180000000, '2026-12-01', '2026-12-10', '2026-12-09', NULL),
 ('FD_2026026', 'Elektrárny Vltava a.s.',     'Elektřina - záloha prosinec',            '7720419',  42000000, '2026-12-02', '2026-12-15', NULL, NULL),
 ('FD_2026027', 'Kování Hájek',               'Výsuvy s dotahem, 20 párů',              '260412',   53100000, '2026-12-04', '2026-12-18', NULL, NULL),
 ('FD_2026028', 'Dřevo Šumava s.r.o.',        'Masiv dub, fošny 50 mm',                 '2612011',  982340000, '2026-12-07', '2026-12-21', NULL, 'Dodáno na dílnu');

INSERT INTO FOdeslane (Cislo, Dodavatel_odberatel, Specifikace, VariabilniSymbol, Celkem, Datum1, Datum2, Datum3, Poznamka) VALUES
 ('FO_2026001', 'Jana Malá',                  'Kuchyňská linka na míru - záloha',       '2026001', 400000000, '2026-09-04', '2026-09-18', '2026-09-15', 'Záloha 50 %'),
 ('FO_2026002', 'Restaurace U Lípy s.r.o.',   'Barový pult, dub',                       '2026002', 865000000, '2026-09-15', '2026-09-29', '2026-09-29', NULL),
 ('FO_2026003', 'ZŠ Kolín, Mánesova',         'Oprava lavic a katedry',                 '2026003', 148000000, '2026-09-22', '2026-10-22', '2026-10-20', NULL),
 ('FO_2026004', 'Jana Malá',                  'Kuchyňská linka na míru - doplatek',     '2026004', 438550000, '2026-10-02', '2026-10-16', '2026-10-14', NULL),
 ('FO_2026005', 'Ing. Petr Veselý',           'Vestavěná skříň do předsíně',            '2026005', 387500000, '2026-10-09', '2026-10-23', '2026-10-23', NULL),
 ('FO_2026006', 'Hotel Podhradí a.s.',        'Noční stolky, 16 kusů',                  '2026006', 624000000, '2026-10-16', '2026-11-15', '2026-11-13', NULL),
 ('FO_2026007', 'MUDr. Eva Černá',            'Knihovna do ordinace',                   '2026007', 229000000, '2026-10-23', '2026-11-06', '2026-11-05', NULL),
 ('FO_2026008', 'Holub & syn s.r.o.',        'Dřevěné schodiště, buk',                 '2026008', 1187000000, '2026-11-03', '2026-12-03', '2026-12-01', 'Subdodávka'),
 ('FO_2026009', 'Obec Třebovice',             'Nástěnky a police do knihovny',          '2026009', 186500000, '2026-11-10', '2026-12-10', '2026-12-08', NULL),
 ('FO_2026010', 'Hotel Podhradí a.s.',        'Šatní skříně, 8 kusů',                   '2026010', 968000000, '2026-11-18', '2026-12-18', NULL, NULL),
 ('FO_2026011', 'Ing. Petr Veselý',           'Botník a věšáková stěna',                '2026011', 142500000, '2026-11-25', '2026-12-09', '2026-12-07', NULL),
 ('FO_2026012', 'Restaurace U Lípy s.r.o.',   'Oprava židlí, 24 kusů',                  '2026012',  86412500, '2026-12-01', '2026-12-15', NULL, NULL),
 ('FO_2026013', 'Jana Malá',                  'Jídelní stůl, dub masiv',                '2026013', 215000000, '2026-12-03', '2026-12-17', NULL, NULL),
 ('FO_2026014', 'Holub & syn s.r.o.',        'Zábradlí ke schodišti',                  '2026014', 273555000, '2026-12-08', '2027-01-07', NULL, 'Subdodávka');
COMMIT;
