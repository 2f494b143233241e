// Заполнение из doc_buf
#r:=''
#r:=r+CHR(35)+'ВВОД-СТРОКА1.ЗНАЧЕНИЕ.:='+ALLTRIM(FIL_PARAM('doc_buf','NAZV.ЗНАЧЕНИЕ.'))
#r:=r+CHR(35)+'ВВОД-СТРОКА2.ЗНАЧЕНИЕ.:='+ALLTRIM(FIL_PARAM('doc_buf','GRUP.ЗНАЧЕНИЕ.'))
#r:=r+CHR(35)+'ВВОД-СТРОКА3.ЗНАЧЕНИЕ.:='+ALLTRIM(FIL_PARAM('doc_buf','FIL.ЗНАЧЕНИЕ.'))
#r:=r+CHR(35)+'ВВОД-СТРОКА4.ЗНАЧЕНИЕ.:='+ALLTRIM(FIL_PARAM('doc_buf','NAM.ЗНАЧЕНИЕ.'))
#r:=r+CHR(35)+'ВВОД-СТРОКА5.ЗНАЧЕНИЕ.:='+ALLTRIM(FIL_PARAM('doc_buf','RAZ.ЗНАЧЕНИЕ.'))
#r:=r+CHR(35)+'ВВОД-СТРОКА6.ЗНАЧЕНИЕ.:='+ALLTRIM(FIL_PARAM('doc_buf','NAVTO.ЗНАЧЕНИЕ.'))
#r:=r+CHR(35)+'ВВОД-СТРОКА7.ЗНАЧЕНИЕ.:='+ALLTRIM(FIL_PARAM('doc_buf','FRM1.ЗНАЧЕНИЕ.'))
#r:=r+CHR(35)+'ВВОД-СТРОКА8.ЗНАЧЕНИЕ.:='+ALLTRIM(FIL_PARAM('doc_buf','FRM2.ЗНАЧЕНИЕ.'))
#r:=r+CHR(35)+'ВВОД-СТРОКА9.ЗНАЧЕНИЕ.:='+ALLTRIM(FIL_PARAM('doc_buf','FRM3.ЗНАЧЕНИЕ.'))
#r:=r+CHR(35)+'ВВОД-СТРОКА10.ЗНАЧЕНИЕ.:='+ALLTRIM(FIL_PARAM('doc_buf','FRM4.ЗНАЧЕНИЕ.'))
#r:=r+CHR(35)+'ВВОД-СТРОКА11.ЗНАЧЕНИЕ.:='+ALLTRIM(FIL_PARAM('doc_buf','N_SPR.ЗНАЧЕНИЕ.'))
#STRFILE('coun_frm', r)
