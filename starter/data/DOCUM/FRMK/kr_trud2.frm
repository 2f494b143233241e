#// Трудовая книжка: номер из карточки, записи из назначений сотрудника
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#K:=0
#IF FILEEXISTS('ERROR.DBF')
#T1.NAME('ERROR.DBF')
#T1.OPEN()
#IF .NOT. T1.EOF()
#K:=T1.ZNACH('KOD')
#ENDI
#T1.CLOSE()
#ENDI
#FIO:=''
#TR:=''
#IF FILEEXISTS('DANN.DBF')
#T1.NAME('DANN.DBF')
#T1.OPEN()
#IF T1.FINDFIELD('FIO')
#FIO:=ALLTRIM(T1.ZNACH('FIO'))
#ENDI
#IF T1.FINDFIELD('TRUK')
#TR:=ALLTRIM(T1.ZNACH('TRUK'))
#ENDI
#T1.CLOSE()
#ENDI
#IF EMPTY(TR)
#TR:='не указан'
#ENDI
#S:=H+'ФОРМА.ЗАГОЛОВОК.:= Трудовая книжка - '+FIO+H+'ТЕКСТ1.ЗНАЧЕНИЕ.:=Трудовая книжка № '+TR
#M:=''
#T2.NAME(NETPATH()+'NAZN.DBF')
#T2.OPEN()
#T2.FILTER('KOD='+NTOC(K))
#WHILE .NOT. T2.EOF()
#D:=DTOC(T2.ZNACH('D_DOL'))
#IF D='30.12.1899'
#D:='          '
#ENDI
#R:=D+'  '+ALLTRIM(T2.ZNACH('DOL'))
#IF .NOT. EMPTY(T2.ZNACH('POD'))
#R:=R+', '+ALLTRIM(T2.ZNACH('POD'))
#ENDI
#IF T2.FINDFIELD('OSN')
#IF .NOT. EMPTY(T2.ZNACH('OSN'))
#R:=R+'  (приказ № '+ALLTRIM(T2.ZNACH('OSN'))
#IF T2.FINDFIELD('DATA1')
#IF DTOC(T2.ZNACH('DATA1'))<>'30.12.1899'
#R:=R+' от '+DTOC(T2.ZNACH('DATA1'))
#ENDI
#ENDI
#R:=R+')'
#ENDI
#ENDI
#M:=M+R+L
#T2.NEXT()
#ENDW
#T2.CLOSE()
#IF EMPTY(M)
#M:='Записей нет'
#ENDI
#STRFILE('coun_frm', S+H+'РЕДАКТОР1.ЗНАЧЕНИЕ.:='+M)
