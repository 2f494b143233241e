// Заполнение: строка документа находится в базе года по личному номеру из Durp_Rez
#lich:=FIL_PARAM('Durp_Rez','ЛИЧНЫЙ НОМЕР ДОКУМЕНТА')
#T1.NAME(NETPATH()+FIL_PARAM('Durp_Rez','БАЗА ДОКУМЕНТА'))
#T1.OPEN()
#T1.FILTER('LICH_N='+lich)
#T1.FIRST()
#r:=''
#IF .NOT. T1.EOF()
#r:=r+CHR(35)+'ВВОД-СТРОКА1.ЗНАЧЕНИЕ.:='+ALLTRIM(T1.ZNACH('N_PRIK'))
#IF YEAR(T1.ZNACH('DATA'))>1900
#r:=r+CHR(35)+'ВВОД-ДАТА1.ЗНАЧЕНИЕ.:='+DTOC(T1.ZNACH('DATA'))
#ENDI
#r:=r+CHR(35)+'ВВОД-СТРОКА2.ЗНАЧЕНИЕ.:='+ALLTRIM(T1.ZNACH('FIO'))
#r:=r+CHR(35)+'ВВОД-СТРОКА3.ЗНАЧЕНИЕ.:='+ALLTRIM(T1.ZNACH('DOL'))
#IF YEAR(T1.ZNACH('D_NACH'))>1900
#r:=r+CHR(35)+'ВВОД-ДАТА2.ЗНАЧЕНИЕ.:='+DTOC(T1.ZNACH('D_NACH'))
#ENDI
#IF YEAR(T1.ZNACH('D_KON'))>1900
#r:=r+CHR(35)+'ВВОД-ДАТА3.ЗНАЧЕНИЕ.:='+DTOC(T1.ZNACH('D_KON'))
#ENDI
#r:=r+CHR(35)+'ВВОД-СТРОКА4.ЗНАЧЕНИЕ.:='+ALLTRIM(T1.ZNACH('OSN'))
#r:=r+CHR(35)+'ВВОД-СТРОКА5.ЗНАЧЕНИЕ.:='+ALLTRIM(T1.ZNACH('PODP'))
#ENDI
#T1.CLOSE()
#STRFILE('coun_frm', r)
